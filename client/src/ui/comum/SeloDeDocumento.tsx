/** The badge's text: what follows the file name's last dot (the whole name without one), four characters, upper case. */
export function extensao(nome: string): string {
  if (nome === "") return "DOC";
  const ponto = nome.lastIndexOf(".");
  return (ponto >= 0 ? nome.slice(ponto + 1) : nome).slice(0, 4).toUpperCase();
}

/** A document's red badge with its extension, as the bubbles and the send-files dialog show it. */
export function SeloDeDocumento({ nome }: { nome: string }) {
  return <span className="documento-selo">{extensao(nome)}</span>;
}
