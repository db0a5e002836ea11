// Smaller account services: user search and profiles, privacy rules, translation and folders.
import { ErroApi, erro } from "./erros.js";
import type { Nucleo } from "./nucleo.js";
import { perfil, usuarioCurto } from "./registros.js";
import type { RegraPrivacidade, Usuario } from "./tipos.js";

export function semAcentos(s: string): string {
  return s.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase();
}

export function buscarUsuarios(n: Nucleo, q: URLSearchParams) {
  const texto = (q.get("q") ?? "").trim();
  const limite = Math.min(Math.max(Number.parseInt(q.get("limit") ?? "20", 10) || 20, 1), 50);
  if (texto.length < 2) return { users: [] };
  const alvo = semAcentos(texto.replace(/^@/, ""));
  const digitos = texto.replace(/\D/g, "");
  const achados = [...n.estado.usuarios.values()].filter((u) => {
    if (semAcentos(u.name).includes(alvo) || semAcentos(u.username).includes(alvo)) return true;
    if (u.email && u.email.toLowerCase() === texto.toLowerCase()) return true;
    // A phone number only matches whole (with area code), never by a few digits.
    const fone = (u.phone ?? "").replace(/\D/g, "");
    return digitos.length >= 10 && (fone === digitos || fone === `55${digitos}`);
  });
  return { users: achados.slice(0, limite).map(usuarioCurto) };
}

export function perfilDe(n: Nucleo, id: string) {
  const u = n.estado.usuarios.get(id);
  if (!u) throw erro.naoEncontrado("Usuário não encontrado");
  return perfil(u);
}

export const CAMPOS_PRIVACIDADE = ["photo", "groupAdd", "calls"] as const;
const MODOS = new Set(["EVERYONE", "CONTACTS", "NOBODY"]);

function regrasDe(n: Nucleo, userId: string): Record<string, RegraPrivacidade> {
  let r = n.estado.privacidade.get(userId);
  if (!r) {
    r = Object.fromEntries(CAMPOS_PRIVACIDADE.map((c) => [c, { mode: "EVERYONE", allow: [], deny: [] } as RegraPrivacidade]));
    n.estado.privacidade.set(userId, r);
  }
  return r;
}

function regraParaResposta(n: Nucleo, r: RegraPrivacidade) {
  const pessoas = (ids: string[]) =>
    ids.map((id) => n.estado.usuarios.get(id)).filter((u): u is Usuario => u !== undefined).map(usuarioCurto);
  return { mode: r.mode, allow: pessoas(r.allow), deny: pessoas(r.deny) };
}

export function lerPrivacidade(n: Nucleo, userId: string) {
  if (!n.config.privacidadeDisponivel) return { available: false, rules: {} };
  const r = regrasDe(n, userId);
  return { available: true, rules: Object.fromEntries(Object.entries(r).map(([k, v]) => [k, regraParaResposta(n, v)])) };
}

export function gravarPrivacidade(n: Nucleo, userId: string, campo: string, corpo: any) {
  if (!n.config.privacidadeDisponivel) throw erro.indisponivel("Privacidade ainda não disponível");
  if (!(CAMPOS_PRIVACIDADE as readonly string[]).includes(campo)) throw erro.naoEncontrado("Campo de privacidade desconhecido");
  if (!MODOS.has(corpo?.mode)) throw erro.validacao("mode inválido", { field: "mode" });
  const lista = (v: unknown, nome: string): string[] => {
    if (v === undefined || v === null) return [];
    if (!Array.isArray(v) || v.length > 500) throw erro.validacao(`${nome} inválido`, { field: nome });
    for (const id of v) {
      if (typeof id !== "string" || !n.estado.usuarios.has(id) || id === userId) {
        throw erro.validacao(`${nome}: usuário inválido`, { field: nome, userId: id });
      }
    }
    return [...new Set(v as string[])];
  };
  const allow = lista(corpo.allowUserIds, "allowUserIds");
  const deny = lista(corpo.denyUserIds, "denyUserIds");
  if (allow.some((id) => deny.includes(id))) throw erro.validacao("A mesma pessoa não pode estar nas duas listas");
  const r = regrasDe(n, userId);
  r[campo] = { mode: corpo.mode, allow, deny };
  return regraParaResposta(n, r[campo]);
}

export const IDIOMAS = [
  { code: "pt", name: "Português" },
  { code: "en", name: "Inglês" },
  { code: "es", name: "Espanhol" },
  { code: "fr", name: "Francês" },
  { code: "it", name: "Italiano" },
  { code: "de", name: "Alemão" },
];

const DICIONARIO: Record<string, Record<string, string>> = {
  en: { oi: "hi", olá: "hello", bom: "good", dia: "day", tudo: "all", bem: "well", obrigado: "thanks", obrigada: "thanks", sim: "yes", não: "no", amanhã: "tomorrow", hoje: "today", casa: "home", amigo: "friend" },
  es: { oi: "hola", olá: "hola", bom: "buen", dia: "día", tudo: "todo", bem: "bien", obrigado: "gracias", obrigada: "gracias", sim: "sí", não: "no", amanhã: "mañana", hoje: "hoy", casa: "casa", amigo: "amigo" },
};

/** A deterministic stand-in for a translation service: a tiny word list, and the language code in front. */
export function traduzir(n: Nucleo, userId: string, corpo: any) {
  if (!n.config.traducao.ligada) throw erro.indisponivel("Tradução indisponível");
  const texto = corpo?.text;
  const para = corpo?.to;
  if (typeof texto !== "string" || texto.trim() === "" || texto.length > 8000) throw erro.validacao("text inválido", { field: "text" });
  if (typeof para !== "string" || !IDIOMAS.some((i) => i.code === para)) throw erro.validacao("Idioma não suportado", { field: "to" });
  const hoje = new Date().toISOString().slice(0, 10);
  const uso = n.estado.traducoes.get(userId);
  const usadas = uso?.dia === hoje ? uso.n : 0;
  if (usadas >= n.config.traducao.limiteDiario) {
    throw new ErroApi(429, "RATE_LIMITED", "Limite diário de traduções", { reason: "DAILY_LIMIT" });
  }
  n.estado.traducoes.set(userId, { dia: hoje, n: usadas + 1 });
  const de = "pt";
  if (para === de) return { text: texto, from: de, to: para };
  const palavras = DICIONARIO[para] ?? {};
  const traduzido = texto.replace(/[\p{L}]+/gu, (p) => {
    const t = palavras[p.toLowerCase()];
    if (!t) return p;
    return p[0] === p[0].toUpperCase() ? t[0].toUpperCase() + t.slice(1) : t;
  });
  return { text: `[${para}] ${traduzido}`, from: de, to: para };
}

export function pastas(n: Nucleo, userId: string) {
  if (!n.config.pastasLigadas) return { enabled: false, folders: [] };
  return { enabled: true, folders: n.estado.pastas.get(userId) ?? [] };
}
