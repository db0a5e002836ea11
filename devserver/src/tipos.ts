// In-memory records of the server. Everything the REST and socket layers answer is rendered from these
// per user (registros.ts); nothing here is sent as it stands.

export type TipoConversa = "DIRECT" | "GROUP" | "CHANNEL";
export type Papel = "OWNER" | "ADMIN" | "MEMBER";

export interface Empresa {
  category?: string;
  description?: string;
  hours?: string;
  address?: string;
  city?: string;
  state?: string;
  phone?: string;
  website?: string;
}

export interface Usuario {
  id: string;
  name: string;
  username: string;
  avatarUrl: string | null;
  phone: string | null;
  email?: string | null;
  bio?: string | null;
  lastSeenAt: string | null;
  accountType: "PERSONAL" | "BUSINESS";
  businessVerified?: boolean;
  business?: Empresa | null;
}

export interface Membro {
  userId: string;
  role: Papel;
  rights?: { deleteMessages?: boolean };
  permissions?: { sendMessages?: boolean; sendStickers?: boolean };
  restriction?: { restrictions: string[]; untilAt: string | null } | null;
  joinedAt: string;
}

/** What each user keeps of a conversation, members and former members alike. */
export interface EstadoDoMembro {
  isMuted: boolean;
  isPinned: boolean;
  isArchived: boolean;
  markedUnread: boolean;
  lastReadMessageId: number | null;
  deliveredUpToId: number | null;
  clearedUpToId: number | null;
  draft: { text: string; replyToMessageId: number | null; updatedAt: string } | null;
  leftAt: string | null;
}

export interface Opcoes {
  messageTtlSeconds: number | null;
  slowModeSeconds: number | null;
  onlyAdminsPost: boolean;
  onlyAdminsEdit: boolean;
}

export interface ModoReacoes {
  mode: "ALL" | "SOME" | "NONE";
  emojis: string[];
}

export interface Conversa {
  id: string;
  type: TipoConversa;
  title: string | null;
  description: string | null;
  avatarUrl: string | null;
  isSaved?: boolean;
  createdAt: string;
  updatedAt: string;
  members: Membro[];
  estados: Map<string, EstadoDoMembro>;
  options: Opcoes;
  reactions: ModoReacoes;
  seq: number;
  /** Older history the server no longer announces: only the phone's archive brings it, until someone posts there. */
  soNoCelular?: boolean;
}

export interface Reacao {
  reaction: string;
  count: number;
  userIds: string[];
}

export interface Mensagem {
  id: number;
  publicId: string;
  clientMessageId: string | null;
  conversationId: string;
  senderId: string;
  type: string;
  content: string | null;
  replyToMessageId: number | null;
  forwardedFromMessageId: number | null;
  attachmentIds: string[];
  reactions: Reacao[];
  createdAt: string;
  updatedAt: string;
  editedAt: string | null;
  deletedAt: string | null;
  expiresAt?: string;
  silent?: boolean;
  spoiler?: boolean;
  viewOnce?: boolean;
  viewOnceOpenedBy: string[];
  poll?: unknown;
  meta?: Record<string, unknown>;
  sticker?: unknown;
  live?: { latitude: number; longitude: number; until: string; stoppedAt: string | null } | null;
  viewers: Set<string>;
  authorSignature?: string;
  topicId?: string;
  /** The server dropped the content; only the phone's history still has it. */
  purged?: boolean;
  /** Older history that only the phone keeps: never synced, only carried by archives. */
  soNoCelular?: boolean;
  ocultaPara: Set<string>;
  seq: number;
}

export interface Anexo {
  id: string;
  ownerId: string;
  type: string;
  fileName: string | null;
  mimeType: string;
  fileSize: number;
  width: number | null;
  height: number | null;
  durationMs: number | null;
  waveform: number[] | null;
  objetoId: string;
  miniaturaObjetoId: string | null;
}

export interface Sessao {
  id: string;
  userId: string;
  deviceId: string;
  deviceName: string;
  platform: string;
  createdAt: string;
  revokedAt: string | null;
  /** sha256 of the refresh token now valid; older ones stay listed so a replay is recognised. */
  refreshAtual: string;
  refreshAntigos: Set<string>;
  /** Key of the history archive, as read by the phone from the QR text; absent when none was given. */
  chaveHistorico: string | null;
  /** Privacy policy version the computer agreed to when it took the session; null until then. */
  privacyPolicyVersion: string | null;
}

export interface TokenDeAcesso {
  sessionId: string;
  expiresAt: number;
}

export interface Pareamento {
  id: string;
  segredoHash: string;
  codigo: string;
  qr: string;
  createdAt: number;
  expiresAt: number;
  device: { deviceId: string; deviceName: string; platform: string };
  status: "WAITING" | "APPROVED";
  sessionId: string | null;
  /** The answer handed out once on the first poll after approval. */
  auth: unknown | null;
}

export interface Transferencia {
  id: string;
  sessionId: string;
  userId: string;
  objetoId: string;
  createdAt: string;
  doneAt: string | null;
}

export interface RegraPrivacidade {
  mode: "EVERYONE" | "CONTACTS" | "NOBODY";
  allow: string[];
  deny: string[];
}

export interface Pasta {
  id: string;
  name: string;
  emoji: string;
  included: string[];
  excluded: string[];
  includeTypes: string[];
  excludeArchived: boolean;
  excludeMuted: boolean;
  unreadOnly: boolean;
}

export interface Pacote {
  id: string;
  title: string;
  coverUrl: string | null;
  kind: string;
  installed: boolean;
  mine: boolean;
  stickers: { packId: string; stickerId: string; url: string; emoji: string; animated: boolean }[];
}
