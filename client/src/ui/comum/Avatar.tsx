import { useState } from "react";
import { corDoAvatar } from "../../texto/formatos";
import { Icone } from "./Icone";

/** First letter of the first and of the last word, upper case; "?" for an empty name. */
export function iniciais(nome?: string | null): string {
  const palavras = (nome ?? "").trim().split(/\s+/).filter(Boolean);
  if (palavras.length === 0) return "?";
  const primeira = Array.from(palavras[0] as string)[0] ?? "";
  const ultima = palavras.length > 1 ? (Array.from(palavras[palavras.length - 1] as string)[0] ?? "") : "";
  return (primeira + ultima).toUpperCase();
}

export interface PropsDoAvatar {
  nome?: string | null;
  url?: string | null;
  tamanho?: number;
  online?: boolean;
  grupo?: boolean;
}

export function Avatar({ nome, url, tamanho = 46, online = false, grupo = false }: PropsDoAvatar) {
  // The failure belongs to one address: a new address gets its own try.
  const [falhou, setFalhou] = useState<string | null>(null);
  const comFoto = Boolean(url) && falhou !== url;
  const vazio = (nome ?? "").trim() === "";
  const ponto = Math.max(10, Math.round(tamanho * 0.26));
  return (
    <span
      className="avatar"
      style={{ width: tamanho, height: tamanho, background: comFoto ? undefined : corDoAvatar(nome) }}
    >
      {comFoto ? (
        <img
          className="avatar-foto"
          src={url as string}
          alt=""
          draggable={false}
          onError={() => setFalhou(url as string)}
        />
      ) : grupo && vazio ? (
        <Icone nome="grupo" tamanho={Math.round(tamanho * 0.46)} traco={1.8} />
      ) : (
        <span className="avatar-iniciais" style={{ fontSize: Math.round(tamanho * 0.38) }}>
          {iniciais(nome)}
        </span>
      )}
      {online && <span className="avatar-online" style={{ width: ponto, height: ponto }} />}
    </span>
  );
}
