// Translation of message texts through the server: whether the service is on, its languages, the target language,
// the translations shown now and a local cache of past answers, so the same message in the same language is asked
// for once. The bubbles and the settings dialog read the store; the operations here are all they call.

import { ehObjeto as objeto, type Registro } from "../../registros";
import { avisar } from "../alertas/avisos";
import {
  apagarGuardado,
  gravarGuardado,
  gravarGuardadoJson,
  lerGuardado,
  lerGuardadoJson,
} from "../comum/guardadoLocal";
import { criarLoja, useLoja } from "../comum/loja";
import { ApiError, api, textoDoErro } from "../conexao/api";

export interface Idioma {
  code: string;
  name: string;
}

export interface Traducao {
  text: string;
  from?: string | null;
  to: string;
}

export interface EstadoDaTraducao {
  /** Null until the server first answers whether translation is on. */
  ligada: boolean | null;
  idiomas: readonly Idioma[];
  /** Message key → the translation shown in its bubble. */
  abertas: Readonly<Record<string, Traducao>>;
  /** Message key → true while its request runs. */
  traduzindo: Readonly<Record<string, true>>;
}

export const CHAVE_DO_IDIOMA = "traducao.idioma";
export const CHAVE_DO_CACHE = "traducao.cache";
export const MAXIMO_NO_CACHE = 400;

export const TEXTO_DO_LIMITE = "Você chegou ao limite de traduções de hoje. Amanhã libera de novo.";
export const TEXTO_INDISPONIVEL = "A tradução não está disponível agora.";

export const traducoes = criarLoja<EstadoDaTraducao>({ ligada: null, idiomas: [], abertas: {}, traduzindo: {} });

/** Reads one selected value of the translation store; the selector must return a value held in it. */
export function useTraducoes<S>(seletor: (estado: EstadoDaTraducao) => S): S {
  return useLoja(traducoes, seletor);
}

const texto = (v: unknown): string => (typeof v === "string" ? v : "");

// Keys are message keys, which come from the server; defining the property keeps a key such as "__proto__" plain.
function com<V>(mapa: Readonly<Record<string, V>>, chave: string, valor: V): Record<string, V> {
  const novo: Record<string, V> = { ...mapa };
  Object.defineProperty(novo, chave, { value: valor, enumerable: true, writable: true, configurable: true });
  return novo;
}

function sem<V>(mapa: Readonly<Record<string, V>>, chave: string): Readonly<Record<string, V>> {
  if (!Object.hasOwn(mapa, chave)) return mapa;
  const novo: Record<string, V> = { ...mapa };
  delete novo[chave];
  return novo;
}

// --- Availability ---

let pedidoDeIdiomas: Promise<void> | null = null;

/**
 * Asks the server once whether translation is on and which languages it offers; the main frame calls it each time
 * it is first shown. Known availability is not asked again; a failure changes nothing, so a later call tries again.
 */
export function carregarDisponibilidadeDeTraducao(): Promise<void> {
  if (traducoes.get().ligada !== null) return Promise.resolve();
  pedidoDeIdiomas ??= (async () => {
    try {
      const resposta: unknown = await api.traducao.idiomas();
      if (!objeto(resposta) || typeof resposta.enabled !== "boolean") return;
      const idiomas = (Array.isArray(resposta.languages) ? resposta.languages : []).filter(
        (i): i is Idioma => objeto(i) && texto(i.code) !== "" && typeof i.name === "string",
      );
      traducoes.set({ ligada: resposta.enabled, idiomas: idiomas.map(({ code, name }) => ({ code, name })) });
    } catch {
      // Asked again at the next start of the frame.
    } finally {
      pedidoDeIdiomas = null;
    }
  })();
  return pedidoDeIdiomas;
}

// --- Target language ---

/**
 * The first part of the web view's language tag, lower-cased; "pt" when there is none. A system on the C locale
 * hands the web view "C" (or "POSIX"), which names no language: that counts as none.
 */
export function idiomaDoSistema(): string {
  const etiqueta = typeof navigator === "undefined" ? "" : texto(navigator.language);
  const idioma = etiqueta.split(/[-_]/)[0]?.trim().toLowerCase() ?? "";
  return /^[a-z]{2,3}$/.test(idioma) ? idioma : "pt";
}

/** The language translations go to: the one chosen in the settings, else the system's. */
export function idiomaDeDestino(): string {
  return lerGuardado(CHAVE_DO_IDIOMA)?.trim() || idiomaDoSistema();
}

/** Chooses the target language (the system's own is not stored) and closes every translation shown. */
export function escolherIdioma(codigo: string): void {
  if (codigo === idiomaDoSistema()) apagarGuardado(CHAVE_DO_IDIOMA);
  else gravarGuardado(CHAVE_DO_IDIOMA, codigo);
  traducoes.set({ abertas: {} });
}

// --- Translating ---

/** The text a translation would be asked for, or null when the message has none. */
export function textoTraduzivel(mensagem: Registro): string | null {
  if (mensagem.deletedAt != null || mensagem.viewOnce === true || mensagem.unavailable === true) return null;
  switch (mensagem.type) {
    case "SYSTEM":
    case "LOCATION":
    case "CONTACT":
    case "STICKER":
      return null;
    case "POLL":
      return textoDaEnquete(mensagem.content);
    default: {
      const limpo = texto(mensagem.content).trim();
      return limpo === "" ? null : limpo;
    }
  }
}

function textoDaEnquete(conteudo: unknown): string | null {
  let enquete: unknown;
  try {
    enquete = JSON.parse(texto(conteudo));
  } catch {
    return null;
  }
  if (!objeto(enquete)) return null;
  const opcoes = Array.isArray(enquete.options) ? enquete.options : [];
  return [texto(enquete.question), ...opcoes.map((o) => (objeto(o) ? texto(o.text) : ""))].join("\n");
}

function comoTraducao(valor: unknown): Traducao | null {
  if (!objeto(valor) || typeof valor.text !== "string" || typeof valor.to !== "string") return null;
  return { text: valor.text, from: typeof valor.from === "string" ? valor.from : null, to: valor.to };
}

function lerCache(): Map<string, unknown> {
  const guardado = lerGuardadoJson(CHAVE_DO_CACHE);
  return new Map(objeto(guardado) ? Object.entries(guardado) : []);
}

// The newest entries go last, so the oldest are the first ones dropped.
function guardarNoCache(entrada: string, traducao: Traducao): void {
  const cache = lerCache();
  cache.delete(entrada);
  cache.set(entrada, traducao);
  for (const antiga of cache.keys()) {
    if (cache.size <= MAXIMO_NO_CACHE) break;
    cache.delete(antiga);
  }
  gravarGuardadoJson(CHAVE_DO_CACHE, Object.fromEntries(cache));
}

function textoDaFalha(erro: unknown): string {
  if (erro instanceof ApiError && erro.details.reason === "DAILY_LIMIT") return TEXTO_DO_LIMITE;
  if (erro instanceof ApiError && erro.code === "FEATURE_UNAVAILABLE") {
    traducoes.set({ ligada: false });
    return TEXTO_INDISPONIVEL;
  }
  return textoDoErro(erro);
}

/**
 * Shows the message's text in the target language: from the cache when it holds that translation, else asked of
 * the server and cached. A failure is shown as an "erro" toast. A message without translatable text, or already
 * being translated, is left alone.
 */
export async function traduzir(mensagem: Registro): Promise<void> {
  const chave = texto(mensagem.key);
  const original = textoTraduzivel(mensagem);
  if (chave === "" || original === null || Object.hasOwn(traducoes.get().traduzindo, chave)) return;
  const idioma = idiomaDeDestino();
  const entrada = `${chave}|${idioma}`;
  const cache = lerCache();
  const guardada = comoTraducao(cache.get(entrada));
  if (guardada !== null && guardada.to === idioma) {
    traducoes.set((e) => ({ abertas: com(e.abertas, chave, guardada) }));
    return;
  }
  traducoes.set((e) => ({ traduzindo: com(e.traduzindo, chave, true as const) }));
  try {
    const resposta = comoTraducao(
      await api.traducao.traduzir(original, idioma, typeof mensagem.id === "number" ? mensagem.id : null),
    );
    if (resposta === null) throw new ApiError("INTERNAL", "", 0);
    guardarNoCache(entrada, resposta);
    // An answer for a language the user has since left is kept for later but not shown.
    if (idiomaDeDestino() === idioma) traducoes.set((e) => ({ abertas: com(e.abertas, chave, resposta) }));
  } catch (erro) {
    avisar("erro", textoDaFalha(erro));
  } finally {
    traducoes.set((e) => ({ traduzindo: sem(e.traduzindo, chave) }));
  }
}

/** Puts the original text back in the message's bubble. */
export function fecharTraducao(chave: string): void {
  traducoes.set((e) => ({ abertas: sem(e.abertas, chave) }));
}
