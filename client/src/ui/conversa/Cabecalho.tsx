import { memo } from "react";
import { useEstado } from "../../core/comum/estado";
import type { Conversa } from "../../registros/conversa";
import { Avatar } from "../comum/Avatar";
import { Icone } from "../comum/Icone";
import { rotuloCtrl } from "../comum/modificador";
import { MenuDaConversa } from "./MenuDaConversa";
import type { Regras } from "./regras";
import { subtituloDa } from "./subtitulo";

interface Props {
  conversa: Conversa;
  regras: Regras;
  aoAlternarPainel: () => void;
  aoBuscar: () => void;
}

export const Cabecalho = memo(function Cabecalho({ conversa: c, regras, aoAlternarPainel, aoBuscar }: Props) {
  const eu = useEstado((e) => e.eu?.id ?? "");
  const digitando = useEstado((e) => (Object.hasOwn(e.digitando, c.id) ? e.digitando[c.id] : undefined));
  const presenca = useEstado((e) =>
    typeof c.peerId === "string" && Object.hasOwn(e.presenca, c.peerId) ? e.presenca[c.peerId] : undefined,
  );
  const direta = (c.type ?? "DIRECT") === "DIRECT";
  const subtitulo = subtituloDa(c, eu, digitando, presenca);
  return (
    <header className="conversa-cabecalho vidro arrastavel">
      <button type="button" className="conversa-quem" onClick={aoAlternarPainel} data-teste="cabecalho">
        <Avatar
          nome={c.title}
          url={c.avatarUrl}
          tamanho={40}
          online={direta && presenca?.online === true}
          grupo={!direta}
        />
        <span className="conversa-nomes">
          <span className="conversa-titulo">{c.title || "Conversa"}</span>
          {subtitulo.texto !== "" && (
            <span className={`conversa-subtitulo ${subtitulo.estilo}`} data-teste="subtitulo">
              {subtitulo.texto}
            </span>
          )}
        </span>
      </button>
      <span className="conversa-botoes">
        <button
          type="button"
          className="botao-icone"
          title={`Dados da conversa (${rotuloCtrl()}I)`}
          onClick={aoAlternarPainel}
        >
          <Icone nome="info" />
        </button>
        <MenuDaConversa conversa={c} regras={regras} aoBuscar={aoBuscar} />
      </span>
    </header>
  );
});
