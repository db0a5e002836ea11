import { useState } from "react";
import { avisar } from "../../core/alertas/avisos";
import { abrirArquivo } from "../../core/comum/sistema";
import type { ArquivoLocal, Registro } from "../../registros";
import { tamanhoDeArquivo } from "../../texto/formatos";
import { SeloDeDocumento } from "../comum/SeloDeDocumento";
import { numero, texto } from "./derivados";

/** A document: its badge, name and size; a click hands it to the system to open. */
export function Documento({ anexo, local }: { anexo: Registro; local?: ArquivoLocal }) {
  const [abrindo, setAbrindo] = useState(false);
  const nome = texto(anexo.fileName);
  const abrir = () => {
    if (abrindo) return;
    const tipo = texto(anexo.mimeType);
    const barra = tipo.indexOf("/");
    const padrao = `documento.${barra >= 0 && barra < tipo.length - 1 ? tipo.slice(barra + 1) : "bin"}`;
    setAbrindo(true);
    abrirArquivo(texto(anexo.url) || null, local?.arquivo ?? null, nome || padrao, texto(anexo.id))
      .catch((erro: unknown) => avisar("erro", typeof erro === "string" ? erro : "Não deu para abrir o arquivo."))
      .finally(() => setAbrindo(false));
  };
  return (
    <button type="button" className="documento" title="Abrir" onClick={abrir}>
      <SeloDeDocumento nome={nome} />
      <span className="documento-linhas">
        <strong>{nome || "Documento"}</strong>
        <small>
          {abrindo ? (
            <>
              <span className="girando" /> Abrindo…
            </>
          ) : (
            tamanhoDeArquivo(numero(anexo.fileSize))
          )}
        </small>
      </span>
    </button>
  );
}
