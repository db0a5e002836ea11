import { type SyntheticEvent, useMemo, useState } from "react";
import { avisar } from "../../core/alertas/avisos";
import { abrirEndereco } from "../../core/comum/sistema";
import { formatarTexto, type Trecho } from "../../texto/formatar";

function classes(t: Trecho): string {
  const s = t.style;
  return [
    s.bold && "f-negrito",
    s.italic && "f-italico",
    s.strike && "f-riscado",
    s.mono && "f-mono",
    s.code && "f-codigo",
  ]
    .filter(Boolean)
    .join(" ");
}

function abrir(href: string) {
  abrirEndereco(href).catch((erro: unknown) =>
    avisar("erro", typeof erro === "string" ? erro : "Não deu para abrir o link."),
  );
}

/** A message text with its inline styles, links, mentions and spoilers (a click reveals them). */
export function TextoFormatado({ texto, nomes }: { texto: string; nomes?: readonly string[] }) {
  const trechos = useMemo(() => formatarTexto(texto, nomes), [texto, nomes]);
  const [revelado, setRevelado] = useState(false);
  return (
    <>
      {trechos.map((t, i) => {
        const classe = classes(t);
        const oculto = t.style.spoiler && !revelado;
        const conteudo =
          t.kind === "link" && t.href ? (
            <a
              href={t.href}
              className="f-link"
              onClick={(e) => {
                e.preventDefault();
                abrir(t.href as string);
              }}
            >
              {t.text}
            </a>
          ) : t.kind === "mention" ? (
            <span className="f-mencao">{t.text}</span>
          ) : (
            t.text
          );
        if (oculto) {
          // An inline run, not a button box: a bar that wraps with the line and is no taller than it.
          const revelar = (e: SyntheticEvent) => {
            e.stopPropagation();
            setRevelado(true);
          };
          return (
            // biome-ignore lint/a11y/useSemanticElements: a button box cannot break across lines as a hidden phrase must
            <span
              // biome-ignore lint/suspicious/noArrayIndexKey: the spans of one text never reorder
              key={i}
              role="button"
              tabIndex={0}
              className={`spoiler-texto ${classe}`.trim()}
              title="Mostrar"
              aria-label="Mostrar o texto oculto"
              onClick={revelar}
              onKeyDown={(e) => {
                if (e.key !== "Enter" && e.key !== " ") return;
                e.preventDefault();
                revelar(e);
              }}
            >
              {t.text}
            </span>
          );
        }
        return (
          // biome-ignore lint/suspicious/noArrayIndexKey: the spans of one text never reorder
          <span key={i} className={classe || undefined}>
            {conteudo}
          </span>
        );
      })}
    </>
  );
}
