import { useState } from "react";
import { avisar } from "../../core/alertas/avisos";
import { arquivarConversa, fixarConversa, silenciarConversa } from "../../core/envio/operacoes";
import type { Conversa } from "../../registros";
import { Icone } from "../comum/Icone";

interface Chave {
  icone: string;
  rotulo: string;
  aviso: string;
  enviar: (conversa: string) => Promise<boolean>;
}

/** Each switch by its state now: what the button says and what pressing it sends. */
function chavesDa(c: Conversa): Chave[] {
  return [
    c.isMuted === true
      ? {
          icone: "som",
          rotulo: "Ligar notificações",
          aviso: "Notificações ligadas",
          enviar: (id) => silenciarConversa(id, false),
        }
      : {
          icone: "mudo",
          rotulo: "Silenciar notificações",
          aviso: "Conversa silenciada",
          enviar: (id) => silenciarConversa(id, true),
        },
    c.isPinned === true
      ? { icone: "fixar", rotulo: "Desafixar", aviso: "Conversa desafixada", enviar: (id) => fixarConversa(id, false) }
      : {
          icone: "fixar",
          rotulo: "Fixar no topo",
          aviso: "Conversa fixada no topo",
          enviar: (id) => fixarConversa(id, true),
        },
    c.isArchived === true
      ? {
          icone: "arquivo",
          rotulo: "Desarquivar",
          aviso: "Conversa desarquivada",
          enviar: (id) => arquivarConversa(id, false),
        }
      : {
          icone: "arquivo",
          rotulo: "Arquivar conversa",
          aviso: "Conversa arquivada",
          enviar: (id) => arquivarConversa(id, true),
        },
  ];
}

/** Mute, pin and archive; all wait while one is being saved. A failure is the operation's own toast. */
export function Chaves({ conversa }: { conversa: Conversa }) {
  const [salvando, setSalvando] = useState(false);
  const apertar = async (chave: Chave) => {
    setSalvando(true);
    try {
      if (await chave.enviar(conversa.id)) avisar("ok", chave.aviso);
    } finally {
      setSalvando(false);
    }
  };
  return (
    <div className="painel-chaves" data-teste="painel-chaves">
      {chavesDa(conversa).map((chave, posicao) => (
        <button
          // By position: the same switch keeps its button (and the focus) when its label turns.
          // biome-ignore lint/suspicious/noArrayIndexKey: the three switches never move
          key={posicao}
          type="button"
          className="painel-chave"
          disabled={salvando}
          onClick={() => void apertar(chave)}
        >
          <Icone nome={chave.icone} tamanho={18} />
          <span>{chave.rotulo}</span>
        </button>
      ))}
    </div>
  );
}
