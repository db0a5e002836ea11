// Cursor sync: every change to a conversation or a message takes the next number of one server-wide
// sequence; the cursor is the last number the client has fully received. Opaque to the client.
import { erro } from "./erros.js";
import type { Nucleo } from "./nucleo.js";
import { conversaPara, mensagemPara, visivelPara } from "./registros.js";
import type { Conversa, Mensagem } from "./tipos.js";

const LIMITE_PADRAO = 500;
const LIMITE_MAXIMO = 1000;

function lerCursor(n: Nucleo, texto: string | null): number {
  if (texto === null || texto === "") return 0;
  let v: any;
  try {
    v = JSON.parse(Buffer.from(texto, "base64url").toString("utf8"));
  } catch {
    throw erro.validacao("Cursor inválido", { field: "cursor" });
  }
  if (!v || typeof v.s !== "number" || typeof v.e !== "string") throw erro.validacao("Cursor inválido", { field: "cursor" });
  // A cursor from before a reset starts over: the client then receives everything again.
  return v.e === n.estado.epoca ? v.s : 0;
}

function escreverCursor(n: Nucleo, seq: number): string {
  return Buffer.from(JSON.stringify({ e: n.estado.epoca, s: seq })).toString("base64url");
}

type Item =
  | { seq: number; conversa: Conversa }
  | { seq: number; mensagem: Mensagem; conversa: Conversa }
  | { seq: number; removida: string };

export function sincronizar(n: Nucleo, userId: string, q: URLSearchParams) {
  const desde = lerCursor(n, q.get("cursor"));
  const limite = Math.min(Math.max(Number.parseInt(q.get("limit") ?? "", 10) || LIMITE_PADRAO, 1), LIMITE_MAXIMO);
  const topo = n.estado.seq;
  const itens: Item[] = [];
  for (const c of n.estado.conversas.values()) {
    if (!n.estado.membro(c, userId)) continue;
    if (c.seq > desde && !c.soNoCelular) itens.push({ seq: c.seq, conversa: c });
    for (const m of n.estado.mensagensDe(c.id)) {
      if (m.seq > desde && visivelPara(c, m, userId)) itens.push({ seq: m.seq, mensagem: m, conversa: c });
    }
  }
  for (const s of n.estado.saidas) {
    if (s.userId === userId && s.seq > desde) itens.push({ seq: s.seq, removida: s.conversationId });
  }
  itens.sort((a, b) => a.seq - b.seq);
  const pagina = itens.slice(0, limite);
  const hasMore = itens.length > pagina.length;

  const conversas = new Map<string, Conversa>();
  const mensagens: Mensagem[] = [];
  const removidas: string[] = [];
  for (const it of pagina) {
    if ("removida" in it) removidas.push(it.removida);
    else if ("mensagem" in it) {
      mensagens.push(it.mensagem);
      // The page carries the record of every conversation its messages belong to.
      conversas.set(it.conversa.id, it.conversa);
    } else conversas.set(it.conversa.id, it.conversa);
  }
  const cursor = hasMore ? pagina[pagina.length - 1].seq : Math.max(desde, topo);
  return {
    conversations: [...conversas.values()]
      .filter((c) => n.estado.membro(c, userId))
      .map((c) => conversaPara(n, c, userId)),
    messages: mensagens.map((m) => mensagemPara(n, m, userId)),
    removedConversationIds: removidas.filter((id) => {
      const c = n.estado.conversas.get(id);
      return !c || !n.estado.membro(c, userId);
    }),
    cursor: escreverCursor(n, cursor),
    hasMore,
  };
}
