// The state the client core and the screens share. Conversations and messages are not here: they live in the
// host's store, and the version counters tell screens when to read them again. Every change replaces the maps it
// touches, so identity comparison is enough to see it.

import type { Usuario } from "../../registros";
import {
  type Alteracao,
  anotarMudancaDaLista,
  anotarMudancaDeMensagens,
  conversasMudadasDesde as conversasNoDiario,
} from "./diario";
import { criarLoja, useLoja } from "./loja";

export type { Usuario };

export interface Digitando {
  /** Display name as the typing event gave it. */
  nome: string;
  /** Epoch milliseconds after which the entry no longer counts. */
  ate: number;
}

export interface Presenca {
  userId: string;
  online?: boolean;
  lastSeenAt?: string | null;
  [campo: string]: unknown;
}

export interface AoVivo {
  latitude?: number;
  longitude?: number;
  [campo: string]: unknown;
}

export type Mapa<V> = Readonly<Record<string, V>>;

export interface EstadoCliente {
  fase: "iniciando" | "login" | "pronto";
  eu: Usuario | null;
  avisoSaida: string | null;
  aberta: string | null;
  focada: boolean;
  conexao: "desconectado" | "conectando" | "conectado";
  sincronizando: boolean;
  historico: "nada" | "esperando" | "trazendo" | "pronto";
  /** Conversation id → user id → entry. */
  digitando: Mapa<Mapa<Digitando>>;
  /** User id → the server's presence record, kept whole. */
  presenca: Mapa<Presenca>;
  versaoConversas: number;
  versaoMensagens: Mapa<number>;
  /** Message id → latest live-location payload. */
  aoVivo: Mapa<AoVivo>;
  /** Message id → view count of a channel message. */
  vistas: Mapa<number>;
  versaoPastas: number;
}

export const constantes = Object.freeze({
  mensagem: 8000,
  pagina: 60,
  ackMs: 10_000,
  digitandoIntervaloMs: 2000,
  digitandoParadoMs: 3000,
  digitandoExpiraMs: 5000,
  entregueMs: 300,
  lidaMs: 500,
  edicaoMs: Number.POSITIVE_INFINITY,
});

export const reacoesRapidas: readonly string[] = ["👍", "❤\u{FE0F}", "😂", "😮", "😢", "🎓", "🙏", "🔥"];

// The picker and the composer's panel share this list. U+FE0F follows exactly the five bases that need it to
// show as emoji: ✌, ❤, ✈, 🏖 and 🌧.
export const emojis: readonly string[] = [
  "😀",
  "😂",
  "🥹",
  "😍",
  "🥰",
  "😘",
  "😎",
  "🤩",
  "🥳",
  "😅",
  "😉",
  "🙂",
  "🤔",
  "🙄",
  "😴",
  "😢",
  "😭",
  "😡",
  "🤯",
  "😱",
  "🤗",
  "🤝",
  "👏",
  "🙌",
  "👍",
  "👎",
  "👌",
  "✌\u{FE0F}",
  "🙏",
  "💪",
  "👀",
  "🔥",
  "✨",
  "🎉",
  "🎓",
  "🎊",
  "❤\u{FE0F}",
  "🧡",
  "💛",
  "💚",
  "💙",
  "💜",
  "🖤",
  "💯",
  "✅",
  "❌",
  "⭐",
  "☕",
  "🍕",
  "🍻",
  "⚽",
  "🏆",
  "📸",
  "🎵",
  "📚",
  "✈\u{FE0F}",
  "🚗",
  "🏖\u{FE0F}",
  "🌞",
  "🌙",
  "🌧\u{FE0F}",
  "🎂",
  "🎁",
  "📍",
];

/** The state of a fresh page. */
export function estadoInicial(): EstadoCliente {
  return {
    fase: "iniciando",
    eu: null,
    avisoSaida: null,
    aberta: null,
    focada: typeof document === "undefined" ? true : document.hasFocus(),
    conexao: "desconectado",
    sincronizando: false,
    historico: "nada",
    digitando: {},
    presenca: {},
    versaoConversas: 0,
    versaoMensagens: {},
    aoVivo: {},
    vistas: {},
    versaoPastas: 0,
  };
}

export const estadoCliente = criarLoja<EstadoCliente>(estadoInicial());

/** Reads one selected value of the client state and redraws when it changes by identity. */
export function useEstado<S>(seletor: (estado: EstadoCliente) => S): S {
  return useLoja(estadoCliente, seletor);
}

// Keys come from the server; an own-property check keeps names such as "__proto__" from reading inherited values.
function de<V>(mapa: Mapa<V>, chave: string): V | undefined {
  return Object.hasOwn(mapa, chave) ? mapa[chave] : undefined;
}

// Writes an own property even for a key such as "__proto__", which plain assignment would treat as the prototype.
function por<V>(mapa: Record<string, V>, chave: string, valor: V): void {
  Object.defineProperty(mapa, chave, { value: valor, enumerable: true, writable: true, configurable: true });
}

/** The signed-in user's id, or the empty text. */
export function meuId(): string {
  return estadoCliente.get().eu?.id ?? "";
}

/**
 * Tells screens that the host's store changed: the conversation list (unless `conversas` is exactly false) and
 * the messages of each listed conversation. Call it after the write has completed. `conversas` may name the
 * conversations whose list entries the write changed (an empty list: none); otherwise those of `mensagens` are
 * taken, and with neither any entry may have changed. `registros` may hand over, per conversation of `mensagens`,
 * what the write left there, so an open window applies it in place; a conversation without one is read again.
 */
export function marcarMudanca({
  conversas,
  mensagens = [],
  registros = {},
}: {
  conversas?: boolean | readonly string[];
  mensagens?: readonly string[];
  registros?: Readonly<Record<string, Alteracao>>;
} = {}) {
  estadoCliente.set((e) => {
    const campos: Partial<EstadoCliente> = {};
    if (conversas !== false) {
      campos.versaoConversas = e.versaoConversas + 1;
      const nomeadas = Array.isArray(conversas) ? conversas : mensagens.length > 0 ? mensagens : null;
      anotarMudancaDaLista(e.versaoConversas, campos.versaoConversas, nomeadas);
    }
    if (mensagens.length > 0) {
      const versoes: Record<string, number> = { ...e.versaoMensagens };
      // A conversation named twice (one per message of a batch, say) still moves by one.
      for (const id of new Set(mensagens)) {
        const anterior = de(versoes, id) ?? 0;
        por(versoes, id, anterior + 1);
        anotarMudancaDeMensagens(id, anterior, anterior + 1, de(registros, id) ?? null);
      }
      campos.versaoMensagens = versoes;
    }
    return campos;
  });
}

/**
 * The conversations whose list entries changed after `versao` of `versaoConversas`, or null when that is not
 * known (a change named none, or it is too far back) and the whole list must be read.
 */
export function conversasMudadasDesde(versao: number): ReadonlySet<string> | null {
  return conversasNoDiario(versao, estadoCliente.get().versaoConversas);
}

export function comecouADigitar(conversa: string, usuario: string, nome: string): void {
  const entrada: Digitando = { nome, ate: Date.now() + constantes.digitandoExpiraMs };
  estadoCliente.set((e) => ({
    digitando: { ...e.digitando, [conversa]: { ...de(e.digitando, conversa), [usuario]: entrada } },
  }));
}

export function parouDeDigitar(conversa: string, usuario: string): void {
  const naConversa = de(estadoCliente.get().digitando, conversa);
  if (naConversa === undefined || !Object.hasOwn(naConversa, usuario)) return;
  estadoCliente.set((e) => {
    const resto: Record<string, Digitando> = { ...de(e.digitando, conversa) };
    delete resto[usuario];
    return { digitando: { ...e.digitando, [conversa]: resto } };
  });
}

export function gravarPresenca(registros: readonly Presenca[]): void {
  const validos = registros.filter((p) => typeof p?.userId === "string");
  if (validos.length === 0) return;
  estadoCliente.set((e) => {
    const presenca: Record<string, Presenca> = { ...e.presenca };
    for (const p of validos) por(presenca, p.userId, p);
    return { presenca };
  });
}

/** Drops typing entries whose time is up. Touches nothing when none expired, so no screen redraws for nothing. */
export function varrerDigitando(agora = Date.now()): void {
  const atual = estadoCliente.get().digitando;
  let tirou = false;
  const filtrado: Record<string, Mapa<Digitando>> = {};
  for (const [conversa, pessoas] of Object.entries(atual)) {
    const ficam: Record<string, Digitando> = {};
    let tirouAqui = false;
    for (const [usuario, entrada] of Object.entries(pessoas)) {
      if (entrada.ate > agora) por(ficam, usuario, entrada);
      else tirouAqui = true;
    }
    // A conversation where nobody stopped keeps its map, so screens showing it are not redrawn.
    por(filtrado, conversa, tirouAqui ? ficam : pessoas);
    tirou ||= tirouAqui;
  }
  if (tirou) estadoCliente.set({ digitando: filtrado });
}

let varredura: ReturnType<typeof setInterval> | null = null;

/** Starts the once-a-second typing sweep; it runs for the life of the page, whatever the phase. */
export function iniciarVarreduraDeDigitando(): void {
  if (varredura === null) varredura = setInterval(() => varrerDigitando(), 1000);
}

export function pararVarreduraDeDigitando(): void {
  if (varredura !== null) clearInterval(varredura);
  varredura = null;
}

iniciarVarreduraDeDigitando();
