// Display forms of dates, durations, sizes, phone numbers, names and colours. Dates are always local time, and
// every function answers something sensible for absent or unreadable input instead of throwing.

export type Momento = Date | string | number;

const DIA_MS = 86_400_000;
const SEMANA = ["domingo", "segunda", "terça", "quarta", "quinta", "sexta", "sábado"] as const;

/** The moment as a valid date, or null when it is absent or does not read as one. */
export function lerMomento(quando: Momento | null | undefined): Date | null {
  if (quando === null || quando === undefined || quando === "") return null;
  const data = quando instanceof Date ? new Date(quando.getTime()) : new Date(quando);
  return Number.isNaN(data.getTime()) ? null : data;
}

function dois(n: number): string {
  return String(n).padStart(2, "0");
}

/** "HH:MM" in local time. */
export function formaDaHora(data: Date): string {
  return `${dois(data.getHours())}:${dois(data.getMinutes())}`;
}

/** "DD/MM/AAAA" in local time. */
export function formaDaData(data: Date): string {
  return `${dois(data.getDate())}/${dois(data.getMonth() + 1)}/${String(data.getFullYear()).padStart(4, "0")}`;
}

function meiaNoite(data: Date): number {
  return new Date(data.getFullYear(), data.getMonth(), data.getDate()).getTime();
}

/** Calendar days from a to b. Rounded, so a day that gains or loses an hour to daylight saving still counts as one. */
export function diasEntre(a: Momento, b: Momento): number {
  const da = lerMomento(a);
  const db = lerMomento(b);
  if (da === null || db === null) return 0;
  return Math.round((meiaNoite(db) - meiaNoite(da)) / DIA_MS);
}

function diaDaSemana(data: Date): string {
  return SEMANA[data.getDay()] ?? "";
}

/** The day separator of a conversation. An unreadable date gives the empty text. */
export function rotuloDoDia(quando: Momento | null | undefined, agora: Momento = Date.now()): string {
  const data = lerMomento(quando);
  if (data === null) return "";
  const d = diasEntre(data, agora);
  if (d === 0) return "Hoje";
  if (d === 1) return "Ontem";
  if (d < 7) {
    const dia = data.getDay();
    return dia === 0 || dia === 6 ? diaDaSemana(data) : `${diaDaSemana(data)}-feira`;
  }
  return formaDaData(data);
}

/** The time shown on a conversation row. */
export function horaNaLista(quando: Momento | null | undefined, agora: Momento = Date.now()): string {
  const data = lerMomento(quando);
  if (data === null) return "";
  const d = diasEntre(data, agora);
  if (d <= 0) return formaDaHora(data);
  if (d === 1) return "Ontem";
  if (d < 7) return diaDaSemana(data);
  return formaDaData(data);
}

/** The "last seen" line of a presence; nothing when the time is unknown. */
export function vistoPorUltimo(quando: Momento | null | undefined, agora: Momento = Date.now()): string | undefined {
  const data = lerMomento(quando);
  if (data === null) return undefined;
  const d = diasEntre(data, agora);
  if (d <= 0) return `visto por último hoje às ${formaDaHora(data)}`;
  if (d === 1) return `visto por último ontem às ${formaDaHora(data)}`;
  return `visto por último em ${formaDaData(data)}`;
}

function numero(valor: unknown): number {
  return typeof valor === "number" && Number.isFinite(valor) ? valor : 0;
}

/** A duration in milliseconds as "m:ss", or "h:mm:ss" from one hour on. */
export function duracao(ms?: number | null): string {
  const s = Math.max(0, Math.round(numero(ms) / 1000));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const seg = dois(s % 60);
  return h > 0 ? `${h}:${dois(m)}:${seg}` : `${m}:${seg}`;
}

/** A period in seconds in words. Up to a whole day it counts hours, so 86400 reads "24 horas". */
export function descreverPrazo(segundos?: number | null): string {
  const s = numero(segundos);
  if (s < 60) return `${s} segundos`;
  if (s < 3600) {
    const n = Math.round(s / 60);
    return n === 1 ? "1 minuto" : `${n} minutos`;
  }
  if (s <= 86_400) {
    const n = Math.round(s / 3600);
    return n === 1 ? "1 hora" : `${n} horas`;
  }
  const n = Math.round(s / 86_400);
  return n === 1 ? "1 dia" : `${n} dias`;
}

/** A byte count as B, whole KB, or MB with one decimal and a decimal comma. */
export function tamanhoDeArquivo(bytes?: number | null): string {
  const b = Math.max(0, numero(bytes));
  if (b < 1024) return `${b} B`;
  if (b < 1_048_576) return `${Math.round(b / 1024)} KB`;
  return `${(b / 1_048_576).toFixed(1).replace(".", ",")} MB`;
}

/** A phone number for display: Brazilian numbers get the area code in parentheses. */
export function telefoneFormatado(telefone?: string | null): string {
  const digitos = (typeof telefone === "string" ? telefone : "").replace(/[^0-9]/g, "");
  if (digitos === "") return "";
  if (digitos.startsWith("55") && (digitos.length === 12 || digitos.length === 13)) {
    const r = digitos.slice(2);
    return `+55 (${r.slice(0, 2)}) ${r.slice(2, -4)}-${r.slice(-4)}`;
  }
  return `+${digitos}`;
}

/** Folds accents and case, for searches that should find "João" by typing "joao". */
export function semAcentos(texto?: string | null): string {
  return (typeof texto === "string" ? texto : "")
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLowerCase();
}

const CORES_DO_REMETENTE = [
  "#4E97D4",
  "#E5484D",
  "#22B35E",
  "#E0901C",
  "#8B6CDB",
  "#14A5B3",
  "#D0628A",
  "#5C7CFA",
] as const;

/** A stable colour per sender for names in group conversations. */
export function corDoRemetente(id?: string | null): string {
  let hash = 0;
  for (const ponto of typeof id === "string" ? id : "") {
    hash = (Math.imul(hash, 31) + ponto.charCodeAt(0)) >>> 0;
  }
  return CORES_DO_REMETENTE[hash % CORES_DO_REMETENTE.length] as string;
}

// Dark enough for the white initials to read (4.5:1 at the least), each the hue it always was.
const CORES_DO_AVATAR = ["#2878BC", "#D6343A", "#178640", "#AB620A", "#825DD8", "#1E8088", "#C93A69"] as const;

/** The background of an avatar without a picture, stable per name. */
export function corDoAvatar(nome?: string | null): string {
  const limpo = (typeof nome === "string" ? nome : "").trim() || "?";
  let hash = 0;
  for (let i = 0; i < limpo.length; i++) hash = (hash * 31 + limpo.charCodeAt(i)) % 9973;
  return CORES_DO_AVATAR[hash % CORES_DO_AVATAR.length] as string;
}

/** The first word of a name, or "Alguém" when there is none. */
export function primeiroNome(nome?: string | null): string {
  const palavra = (typeof nome === "string" ? nome : "").trim().split(/\s+/)[0];
  return palavra ? palavra : "Alguém";
}

/** Names as Portuguese prose: "A", "A e B", "A, B e C". */
export function listaDeNomes(nomes: readonly string[]): string {
  if (nomes.length === 0) return "";
  if (nomes.length === 1) return nomes[0] as string;
  return `${nomes.slice(0, -1).join(", ")} e ${nomes[nomes.length - 1]}`;
}

/** The noun of a media message type. */
export function nomeDaMidia(tipo?: string | null): string {
  if (tipo === "VIDEO") return "Vídeo";
  if (tipo === "AUDIO") return "Áudio";
  return "Foto";
}
