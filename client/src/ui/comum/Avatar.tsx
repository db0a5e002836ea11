import { useState } from "react";
import { corDoAvatar } from "../../texto/formatos";
import { Icone } from "./Icone";

// A letter or a digit with the accents that follow it, so "e" plus a combining acute stays "é"; not the marks that
// turn a digit into an emoji (a keycap, an emoji presentation).
const INICIAL = /^[\p{L}\p{N}](?:(?![\uFE00-\uFE0F\u20E3])\p{M})*/u;
const INICIAL_EM_QUALQUER_LUGAR = /[\p{L}\p{N}](?:(?![\uFE00-\uFE0F\u20E3])\p{M})*/u;
const maiusculas = (texto: string) => texto.toUpperCase().normalize("NFC");

/**
 * First letter of the first and of the last word, upper case; "?" for an empty name. Initials are letters: a word
 * that starts with no letter or digit (an emoji, a bracket) is skipped, and a name made only of such words shows its
 * first letter, if it has one.
 */
export function iniciais(nome?: string | null): string {
  const palavras = (nome ?? "").trim().split(/\s+/).filter(Boolean);
  const letras = palavras.flatMap((palavra) => INICIAL.exec(palavra)?.[0] ?? []);
  if (letras.length === 0) return maiusculas(INICIAL_EM_QUALQUER_LUGAR.exec(nome ?? "")?.[0] ?? "?");
  const primeira = letras[0] as string;
  const ultima = letras.length > 1 ? (letras[letras.length - 1] as string) : "";
  return maiusculas(primeira + ultima);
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
