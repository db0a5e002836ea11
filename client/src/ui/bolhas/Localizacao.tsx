import { useEffect, useState } from "react";
import { avisar } from "../../core/alertas/avisos";
import { useEstado } from "../../core/comum/estado";
import { abrirEndereco } from "../../core/comum/sistema";
import type { Mensagem, Registro } from "../../registros";
import { formaDaHora, lerMomento } from "../../texto/formatos";
import { Icone } from "../comum/Icone";
import { numero, objeto, texto } from "./derivados";

// The map page that shows a pair of coordinates in the system browser.
const MAPA = "https://www.google.com/maps";
const MAIOR_ESPERA_MS = 2_147_000_000;

function lerEstatica(content: unknown): Registro | null {
  try {
    const dados = objeto(JSON.parse(texto(content)));
    return dados && numero(dados.latitude) !== null && numero(dados.longitude) !== null ? dados : null;
  } catch {
    return null;
  }
}

/** A shared location, fixed or live; a live one turns to ended by itself when its time is up. */
export function Localizacao({ mensagem }: { mensagem: Mensagem }) {
  const chave = String(mensagem.id ?? "");
  const doEstado = useEstado((e) => (chave !== "" && Object.hasOwn(e.aoVivo, chave) ? e.aoVivo[chave] : undefined));
  const vivo = objeto(doEstado) ?? objeto(mensagem.live);
  const fixa = lerEstatica(mensagem.content);
  const [, redesenhar] = useState(0);
  const ate = lerMomento(vivo?.until as string | null | undefined);
  const rodando = vivo !== null && !vivo.stoppedAt && ate !== null && ate.getTime() > Date.now();

  const fim = rodando && ate !== null ? ate.getTime() : null;
  useEffect(() => {
    if (fim === null) return;
    const espera = Math.min(fim - Date.now() + 500, MAIOR_ESPERA_MS);
    const relogio = setTimeout(() => redesenhar((n) => n + 1), espera);
    return () => clearTimeout(relogio);
  }, [fim]);

  const origem = vivo ?? fixa;
  const lat = numero(origem?.latitude);
  const lng = numero(origem?.longitude);
  const abrir = () => {
    if (lat === null || lng === null) return;
    abrirEndereco(`${MAPA}?${new URLSearchParams({ q: `${lat},${lng}` })}`).catch((erro: unknown) =>
      avisar("erro", typeof erro === "string" ? erro : "Não deu para abrir o mapa."),
    );
  };
  return (
    <button type="button" className="local" title="Abrir no mapa" onClick={abrir}>
      <span className={rodando ? "local-selo ao-vivo" : "local-selo"}>
        <Icone nome="local" tamanho={18} />
      </span>
      <span className="local-linhas">
        <strong>{vivo ? "Localização em tempo real" : texto(fixa?.name) || "Localização"}</strong>
        <small data-teste="local-estado">
          {vivo
            ? rodando && ate
              ? `Ao vivo até ${formaDaHora(ate)}`
              : "Encerrada"
            : texto(fixa?.address) || "Abrir no mapa"}
        </small>
      </span>
    </button>
  );
}
