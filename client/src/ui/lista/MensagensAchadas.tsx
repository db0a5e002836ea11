import { useMemo } from "react";
import type { EstadoDaBuscaDeMensagens } from "../../core/leitura/buscaDeMensagens";
import type { Mensagem } from "../../registros";
import type { Conversa } from "../../registros/conversa";
import { Achado } from "./Achado";

interface Props {
  busca: EstadoDaBuscaDeMensagens;
  conversas: readonly Conversa[];
  eu: string;
  aoAbrir: (mensagem: Mensagem) => void;
}

/** The list search's section of message hits, below the matching conversations, newest first. */
export function MensagensAchadas({ busca, conversas, eu, aoAbrir }: Props) {
  const porId = useMemo(() => new Map(conversas.map((c) => [c.id, c])), [conversas]);
  const { hits, termo, buscando } = busca;
  return (
    <section className="achados" aria-label="Mensagens" data-teste="achados">
      <h2 className="achados-titulo">Mensagens</h2>
      {hits.length === 0 && !buscando && <p className="achados-vazio">Nenhuma mensagem encontrada</p>}
      {hits.map((m) => (
        <Achado
          key={m.key ?? String(m.id)}
          mensagem={m}
          conversa={porId.get(typeof m.conversationId === "string" ? m.conversationId : "")}
          termo={termo}
          eu={eu}
          aoAbrir={aoAbrir}
        />
      ))}
    </section>
  );
}
