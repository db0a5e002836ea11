// What the client shows outside the window: desktop notifications and the sound for new messages, and the unread
// badge that the host draws on the task bar and tray. None of it may ever stop the work that called it.
import { conversa as conversaGuardada, selo, totalNaoLidas } from "../../host/comandos";
import {
  mostrarNotificacao,
  type NotificacaoMostrada,
  pedirPermissao,
  permissaoConhecida,
} from "../../host/notificacoes";
import type { Mensagem } from "../../registros";
import { primeiroNome, resumoDaMensagem } from "../../texto";
import { diagnosticar } from "../comum/diagnostico";
import { estadoCliente } from "../comum/estado";
import { gravarGuardado, lerGuardado } from "../comum/guardadoLocal";
import { aoEsquecerConta } from "../comum/memoriaDaConta";
import { tocarSom } from "./som";

export { definirSom, somLigado, tocarSom } from "./som";

const CHAVE_DAS_NOTIFICACOES = "pm.notificacoes";
const NOME_DO_APP = "Dovuro Zezirezov";

/** Only "0" turns them off: an absent or unreadable value counts as on. */
export function notificacoesLigadas(): boolean {
  return lerGuardado(CHAVE_DAS_NOTIFICACOES) !== "0";
}

export function definirNotificacoes(ligadas: boolean): void {
  gravarGuardado(CHAVE_DAS_NOTIFICACOES, ligadas ? "1" : "0");
}

// Decided once per page life, granted or not; the first caller's question is the one every later caller waits for.
let permissao: Promise<boolean> | null = null;

async function decidirPermissao(): Promise<boolean> {
  try {
    return permissaoConhecida() ?? (await pedirPermissao());
  } catch {
    return false;
  }
}

// The notifications still on the desktop, by conversation: a click must still find its handler, and an account
// that signs out takes its notifications with it.
const mostradas = new Map<string, NotificacaoMostrada>();

function abrirConversa(id: string): void {
  estadoCliente.set({ aberta: id });
}

function mostrar(conversa: string, titulo: string, corpo: string): void {
  mostradas.get(conversa)?.fechar();
  const mostrada = mostrarNotificacao(
    titulo,
    corpo,
    conversa,
    () => abrirConversa(conversa),
    () => {
      if (mostradas.get(conversa) === mostrada) mostradas.delete(conversa);
    },
  );
  mostradas.set(conversa, mostrada);
}

async function notificarConversa(id: string, mensagens: readonly Mensagem[]): Promise<void> {
  const guardada = await conversaGuardada(id).catch(() => null);
  const ultima = mensagens[mensagens.length - 1] as Mensagem;
  const direta = guardada?.type === "DIRECT";
  const remetente = typeof ultima.senderName === "string" ? ultima.senderName : "";
  const tituloDaConversa = typeof guardada?.title === "string" ? guardada.title : "";
  const titulo = (direta ? remetente || tituloDaConversa : tituloDaConversa) || NOME_DO_APP;
  const resumo = resumoDaMensagem(ultima);
  let corpo = !direta && remetente !== "" ? `${primeiroNome(remetente)}: ${resumo}` : resumo;
  if (mensagens.length > 1) corpo += `  (+${mensagens.length - 1})`;
  mostrar(id, titulo, corpo);
}

async function notificarSemFalhar(novas: readonly Mensagem[]): Promise<void> {
  const { aberta, focada } = estadoCliente.get();
  const restantes = focada ? novas.filter((m) => m.conversationId !== aberta) : novas;
  if (restantes.length === 0) return;
  if (focada) {
    if (restantes.some((m) => m.silent !== true)) tocarSom();
    return;
  }
  if (!notificacoesLigadas()) return;
  permissao ??= decidirPermissao();
  if (!(await permissao)) return;
  // A Map keeps the conversations in the order of their first message.
  const porConversa = new Map<string, Mensagem[]>();
  for (const m of restantes) porConversa.set(m.conversationId, [...(porConversa.get(m.conversationId) ?? []), m]);
  for (const [id, mensagens] of porConversa) {
    try {
      await notificarConversa(id, mensagens);
    } catch (erro) {
      diagnosticar("mostrar a notificação", erro);
    }
  }
}

/**
 * Tells the user of new messages: with the window focused, the sound for those outside the open conversation;
 * otherwise one desktop notification per conversation. Never fails.
 */
export async function notificar(novas: readonly Mensagem[]): Promise<void> {
  try {
    await notificarSemFalhar(novas);
  } catch (erro) {
    diagnosticar("notificar", erro);
  }
}

aoEsquecerConta(() => {
  for (const mostrada of mostradas.values()) {
    try {
      mostrada.fechar();
    } catch {
      // Already gone from the desktop.
    }
  }
  mostradas.clear();
});

// The last total sent to the host; -1 so that the first total is always sent.
let ultimoSelo = -1;
// Moves at every zeroing, so a total read for the account being signed out is never sent afterwards.
let geracao = 0;
let emCurso: Promise<void> | null = null;
let deNovo = false;

async function totalAgora(): Promise<number> {
  try {
    const total = await totalNaoLidas();
    return typeof total === "number" && Number.isInteger(total) && total >= 0 ? total : 0;
  } catch {
    return 0;
  }
}

async function rodada(): Promise<void> {
  try {
    do {
      deNovo = false;
      const minha = geracao;
      const total = await totalAgora();
      if (minha !== geracao || total === ultimoSelo) continue;
      ultimoSelo = total;
      try {
        await selo(total);
      } catch {
        // The next change sends a total again.
      }
    } while (deNovo);
  } finally {
    // Cleared in the same step as the last check of deNovo: a call that came later would otherwise join a round
    // that has already decided to end, and its total would never be read.
    emCurso = null;
  }
}

/**
 * Sends the store's unread total to the host when it differs from the last one sent. A burst of writes asks this
 * many times at once; the calls made while one reads join it and cause a single further read, so the last total
 * always reaches the host without one read per write.
 */
export function atualizarSelo(): Promise<void> {
  if (emCurso !== null) {
    deNovo = true;
    return emCurso;
  }
  emCurso = rodada();
  return emCurso;
}

/** Clears the badge at sign-out and remembers 0; a failure is ignored. */
export async function zerarSelo(): Promise<void> {
  geracao += 1;
  deNovo = false;
  ultimoSelo = 0;
  try {
    await selo(0);
  } catch {
    // Nothing to do: the next account's first total replaces it.
  }
}
