// The app's own updates: a quiet check soon after start and every few hours, the one the user asks for in the
// settings, and the install that ends in a restart. The host's updater does the fetching and the signature checks;
// this side only decides what the user is told.
import {
  type AtualizacaoDoSistema,
  instalarAtualizacaoNoSistema,
  procurarAtualizacaoNoSistema,
  reiniciarApp,
} from "../../host/servicos";
import { ehObjeto, textoCheio } from "../../registros";
import { avisar } from "../alertas/avisos";
import { textoDaFalha } from "../conexao/api";

export type Atualizacao = AtualizacaoDoSistema;

export const PRIMEIRA_PROCURA_MS = 8000;
export const INTERVALO_DA_PROCURA_MS = 21_600_000;
const DURACAO_DO_ANUNCIO_MS = 20000;
const DURACAO_DO_DOWNLOAD_MS = 8000;

// The version last announced in this page's life: the periodic check does not repeat it every few hours.
let anunciada: string | null = null;
let instalando = false;
let agendada = false;
// The host's answer being awaited. A check asked while another runs waits for the same answer, and each caller then
// tells the user what its own kind of check tells.
let emCurso: Promise<Atualizacao | null> | null = null;

function comoAtualizacao(valor: unknown): Atualizacao | null {
  if (valor === null) return null;
  if (!ehObjeto(valor) || !textoCheio(valor.versao)) throw new Error("Resposta do atualizador ilegível.");
  return {
    versao: valor.versao,
    notas: typeof valor.notas === "string" ? valor.notas : "",
    data: typeof valor.data === "string" ? valor.data : null,
  };
}

function perguntarAoHost(): Promise<Atualizacao | null> {
  emCurso ??= procurarAtualizacaoNoSistema()
    .then(comoAtualizacao)
    .finally(() => {
      emCurso = null;
    });
  return emCurso;
}

/**
 * Asks the host for a newer version and announces it with the action that installs it. A silent check (the
 * periodic one) says nothing when there is none, when the check fails, or when this version was already announced;
 * the user's check always answers. Answers the update found, null for none or a failure; never rejects.
 */
export async function procurarAtualizacao(silenciosa = true): Promise<Atualizacao | null> {
  let atualizacao: Atualizacao | null;
  try {
    atualizacao = await perguntarAoHost();
  } catch {
    if (!silenciosa) avisar("erro", "Não deu para procurar atualização agora.");
    return null;
  }
  if (atualizacao === null) {
    if (!silenciosa) avisar("ok", "Você já está na versão mais nova.");
    return null;
  }
  if (!silenciosa || atualizacao.versao !== anunciada) {
    anunciada = atualizacao.versao;
    const encontrada = atualizacao;
    avisar("info", `Dovuro Zezirezov ${encontrada.versao} está disponível.`, DURACAO_DO_ANUNCIO_MS, {
      rotulo: "Atualizar",
      fazer: () => void instalarAtualizacao(encontrada),
    });
  }
  return atualizacao;
}

/**
 * Downloads and installs the update, then restarts into it. Only one install runs: further calls while one runs
 * are ignored, and after a successful restart request the page is about to go. A failure is told and allows a
 * new try. Never rejects.
 */
export async function instalarAtualizacao(atualizacao: Atualizacao): Promise<void> {
  if (instalando) return;
  instalando = true;
  avisar("info", `Baixando a versão ${atualizacao.versao}…`, DURACAO_DO_DOWNLOAD_MS);
  try {
    await instalarAtualizacaoNoSistema(atualizacao.versao);
    await reiniciarApp();
  } catch (erro) {
    instalando = false;
    avisar("erro", `Não deu para atualizar agora: ${textoDaFalha(erro)}`);
  }
}

/** Starts the quiet checks: one shortly after the window first shows, then one every six hours from then. Later
 * calls change nothing. */
export function agendarAtualizacoes(): void {
  if (agendada) return;
  agendada = true;
  setTimeout(() => void procurarAtualizacao(), PRIMEIRA_PROCURA_MS);
  setInterval(() => void procurarAtualizacao(), INTERVALO_DA_PROCURA_MS);
}
