// The media cache's records: what the client asks of it per attachment, and what it answers.

export interface Pedido {
  id: string;
  url?: string | null;
  thumbnailUrl?: string | null;
  /** Required: it chooses the cached file's extension; a request without it fails the whole call. */
  mimeType: string;
}

/** The cached files of one attachment, as host paths; null for what is not on this computer. */
export interface ArquivoLocal {
  arquivo: string | null;
  miniatura: string | null;
}
