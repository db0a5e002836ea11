// The store follows the server by live events and by this cursor-based catch-up. Every write of server data into
// the store goes through here: messages through the host's ingest, conversations, conversations the user left and
// conversations the store does not have yet. A run is single flight; triggers during it collapse into one more pass.
import { estadoGravar, estadoLer, gravarConversas, ingerir, marcarSaida } from "../../host/comandos";
import {
  type Conversa,
  cabeNaProfundidade,
  comoConversa,
  comoMensagem,
  ehObjeto,
  lista,
  type Mensagem,
  PROFUNDIDADE_DO_REGISTRO,
  type Registro,
  textoCheio,
} from "../../registros";
import { atualizarSelo, notificar } from "../alertas/notificacoes";
import { diagnosticar, diagnosticarEm } from "../comum/diagnostico";
import type { Alteracao } from "../comum/diario";
import { estadoCliente, marcarMudanca, meuId } from "../comum/estado";
import { aoEsquecerConta } from "../comum/memoriaDaConta";
import { ApiError, api } from "../conexao/api";
import { baixarMidiaNova } from "../midia/recebidas";
import { marcarEntregue } from "./recibos";

const CHAVE_DO_CURSOR = "cursor";
const PAGINAS_POR_PASSADA = 200;
const SEGUIMENTO_MS = 4000;

let emCurso: Promise<void> | null = null;
let repetir = false;
let trouxeMensagens = false;
let parado = false;
let seguimento: ReturnType<typeof setTimeout> | null = null;
let agendada: ReturnType<typeof setTimeout> | null = null;
const buscando = new Set<string>();

// A record the store could not place, one whose fields are not of their kinds, or one nested deeper than the host
// takes is refused alone and noted in the console; the rest of its batch goes on, and a sync page's cursor moves.
function recusar(tipo: string, registro: unknown, motivo: string): null {
  const r = ehObjeto(registro) ? registro : {};
  diagnosticar(`${tipo} do servidor recusada`, { id: r.id ?? null, publicId: r.publicId ?? null, motivo });
  return null;
}

const TIPOS_ERRADOS = "campos de tipo errado";
const FUNDA_DEMAIS = `aninhada além de ${PROFUNDIDADE_DO_REGISTRO} níveis`;

function mensagemAceita(registro: unknown): Mensagem | null {
  const m = comoMensagem(registro);
  if (m === null) return recusar("Mensagem", registro, TIPOS_ERRADOS);
  return cabeNaProfundidade(m) ? m : recusar("Mensagem", registro, FUNDA_DEMAIS);
}

// A conversation is kept without a latest message it cannot carry: that message comes with the page's messages,
// where it is refused alone.
function conversaAceita(registro: unknown): Conversa | null {
  const c = comoConversa(registro);
  if (c === null) return recusar("Conversa", registro, TIPOS_ERRADOS);
  const ultima = c.lastMessage;
  if (ultima === undefined || ultima === null) {
    return cabeNaProfundidade(c) ? c : recusar("Conversa", registro, FUNDA_DEMAIS);
  }
  if (comoMensagem(ultima) === null) recusar("Mensagem", ultima, TIPOS_ERRADOS);
  else if (cabeNaProfundidade(c)) return c;
  else recusar("Mensagem", ultima, FUNDA_DEMAIS);
  const semUltima = { ...c, lastMessage: null };
  return cabeNaProfundidade(semUltima) ? semUltima : recusar("Conversa", registro, FUNDA_DEMAIS);
}

const aceitas = <T>(registros: unknown, aceitar: (registro: unknown) => T | null): T[] =>
  lista(registros).flatMap((registro) => aceitar(registro) ?? []);

/**
 * Writes messages into the store through the host's ingest and does what its answer asks: screens reread, delivery
 * receipts, missing conversations fetched, notifications and sound, badge. A failing ingest fails the caller.
 */
export async function receberMensagens(recebidas: unknown[], fonte: string): Promise<void> {
  const msgs = aceitas(recebidas, mensagemAceita);
  if (msgs.length === 0) return;
  const estado = estadoCliente.get();
  const janela = estado.aberta ?? undefined;
  const resultado = await ingerir(msgs, meuId(), estado.focada ? estado.aberta : null, fonte, janela);
  // The open conversation's window takes what the ingest left there in place, without reading itself again.
  const registros: Record<string, Alteracao> = {};
  if (janela !== undefined && resultado.registros !== null) {
    registros[janela] = { gravados: resultado.registros, removidas: resultado.removidas };
  }
  // The conversations the ingest touched are all whose list entries it can have changed.
  marcarMudanca({ conversas: resultado.conversas, mensagens: resultado.conversas, registros });
  for (const [conversa, id] of resultado.entregar) marcarEntregue(conversa, id);
  for (const id of resultado.faltando) void buscarConversaFaltando(id);
  baixarMidiaNova(msgs);
  if (resultado.novas.length > 0) void notificar(resultado.novas);
  void atualizarSelo();
}

/** Writes conversation records into the store. */
export async function receberConversas(registros: unknown[]): Promise<void> {
  const conversas = aceitas(registros, conversaAceita);
  if (conversas.length === 0) return;
  const janela = estadoCliente.get().aberta ?? undefined;
  const gravadas = await gravarConversas(conversas, janela);
  // A latest message stored here is no news to the ingest that may follow with the same message, so the open
  // conversation's window takes it from this write.
  const alteracoes: Record<string, Alteracao> = {};
  if (janela !== undefined && gravadas !== null) {
    alteracoes[janela] = { gravados: gravadas.registros, removidas: gravadas.removidas };
  }
  marcarMudanca({
    conversas: conversas.map((c) => String(c.id)),
    mensagens: gravadas?.conversas ?? [],
    registros: alteracoes,
  });
  void atualizarSelo();
}

/** Marks conversations the user no longer belongs to as left. */
export async function marcarDeixadas(ids: string[]): Promise<void> {
  const validos = lista(ids).filter(textoCheio);
  if (validos.length === 0) return;
  await marcarSaida(validos, new Date().toISOString());
  marcarMudanca({ conversas: validos });
}

/** Fetches a conversation again; one the server no longer shows the user is marked as left. Never fails. */
export async function conferirConversa(id: string): Promise<void> {
  try {
    await receberConversas([await api.conversas.obter(id)]);
  } catch (erro) {
    if (erro instanceof ApiError && (erro.status === 403 || erro.status === 404)) {
      await marcarDeixadas([id]).catch(diagnosticarEm("marcar a conversa deixada"));
    }
  }
}

/** Fetches a conversation ingest found missing; one fetch per id at a time, every failure ignored. */
export async function buscarConversaFaltando(id: string): Promise<void> {
  if (buscando.has(id)) return;
  buscando.add(id);
  try {
    const conversa = conversaAceita(await api.conversas.obter(id));
    if (conversa === null) return;
    await gravarConversas([conversa]);
    marcarMudanca({ mensagens: [id] });
  } catch {
    // It stays missing until an ingest reports it again.
  } finally {
    buscando.delete(id);
  }
}

async function umaPassada(): Promise<void> {
  const guardado = await estadoLer(CHAVE_DO_CURSOR);
  let cursor = textoCheio(guardado) ? guardado : null;
  for (let pagina = 0; pagina < PAGINAS_POR_PASSADA && !parado; pagina++) {
    const pagina = await api.sync(cursor);
    const resposta: Registro = ehObjeto(pagina) ? pagina : {};
    // The cursor moves only once everything the page carried is in the store, so a failure resumes from here.
    const conversas = aceitas(resposta.conversations, conversaAceita);
    await receberConversas(conversas);
    const mensagens = aceitas(resposta.messages, mensagemAceita);
    await receberMensagens(mensagens, "sync");
    if (mensagens.length > 0) trouxeMensagens = true;
    // A conversation's unread count in the page already counts the page's messages, which ingest has just counted
    // a second time; writing those conversations again puts the server's count back.
    const comMensagens = new Set(mensagens.map((m) => m.conversationId));
    await receberConversas(conversas.filter((c) => comMensagens.has(c.id)));
    await marcarDeixadas(lista(resposta.removedConversationIds).filter(textoCheio));
    if (textoCheio(resposta.cursor)) {
      cursor = resposta.cursor;
      await estadoGravar(CHAVE_DO_CURSOR, cursor);
    }
    if (resposta.hasMore !== true) return;
  }
}

async function rodar(): Promise<void> {
  estadoCliente.set({ sincronizando: true });
  try {
    do {
      repetir = false;
      trouxeMensagens = false;
      await umaPassada();
    } while (repetir && !parado);
    // More may be on its way while the server settles what the last pass brought.
    if (trouxeMensagens && !parado) {
      if (seguimento !== null) clearTimeout(seguimento);
      seguimento = setTimeout(() => {
        seguimento = null;
        void sincronizar();
      }, SEGUIMENTO_MS);
    }
  } catch {
    // The next trigger (a connection, focus, network back, a live message) tries again.
  } finally {
    estadoCliente.set({ sincronizando: false });
    emCurso = null;
  }
}

/** Starts a sync run, or asks the one in flight for one more pass; resolves when the run ends. Never fails. */
export function sincronizar(): Promise<void> {
  parado = false;
  if (emCurso !== null) {
    repetir = true;
    return emCurso;
  }
  emCurso = rodar();
  return emCurso;
}

/** Syncs after the delay, unless stopped or a scheduled sync is already pending: the first schedule wins. */
export function agendarSincronizacao(atrasoMs = 8000): void {
  if (parado || agendada !== null) return;
  agendada = setTimeout(() => {
    agendada = null;
    void sincronizar();
  }, atrasoMs);
}

/** Stops the engine (sign-out): a page already requested is still written, no further page is requested. */
export function pararSincronizacao(): void {
  parado = true;
  repetir = false;
  if (seguimento !== null) clearTimeout(seguimento);
  if (agendada !== null) clearTimeout(agendada);
  seguimento = null;
  agendada = null;
}

aoEsquecerConta(() => {
  pararSincronizacao();
  buscando.clear();
});
