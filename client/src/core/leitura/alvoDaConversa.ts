// The message a conversation is to open on (a search hit, a step of the search inside it): the list or the search
// bar names it here and opens the conversation; the conversation's window takes it when it opens, or, already open,
// moves to it. Each request is new, so asking twice for the same message positions it twice.
import { estadoCliente } from "../comum/estado";
import { criarLoja } from "../comum/loja";

export interface AlvoDaConversa {
  conversa: string;
  id: number;
  /** Moves on every request. */
  vez: number;
}

export const alvoDaConversa = criarLoja<{ alvo: AlvoDaConversa | null }>({ alvo: null });
let vezes = 0;

/** Opens the conversation on that message, however far back it lies. */
export function abrirNaMensagem(conversa: string, id: number): void {
  vezes += 1;
  alvoDaConversa.set({ alvo: { conversa, id, vez: vezes } });
  estadoCliente.set({ aberta: conversa });
}

/** The request for this conversation that no window has taken yet, taken now; null when there is none. */
export function tomarAlvo(conversa: string): AlvoDaConversa | null {
  const { alvo } = alvoDaConversa.get();
  if (alvo === null || alvo.conversa !== conversa) return null;
  alvoDaConversa.set({ alvo: null });
  return alvo;
}
