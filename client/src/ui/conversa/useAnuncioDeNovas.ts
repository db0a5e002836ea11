// A message that arrives in the open conversation is said once, as its sender and text, while the window is in front
// (behind it, the desktop notification speaks). What the column already held when it opened, older pages, edits,
// reactions and times drawn again have no new id, so they say nothing.
import { useEffect, useRef, useState } from "react";
import { estadoCliente } from "../../core/comum/estado";
import type { Mensagem } from "../../registros";
import { lerMomento } from "../../texto/formatos";
import { resumoDaMensagem } from "../../texto/mensagens";
import { remetenteDa } from "../bolhas/rotulo";
import { anunciar } from "../comum/Anuncios";

const idDe = (m: Mensagem) => (typeof m.id === "number" ? m.id : null);

export function useAnuncioDeNovas(lista: readonly Mensagem[], eu: string): void {
  const [abertaEm] = useState(() => Date.now());
  // The highest id seen; null until the column first held a message with one.
  const vista = useRef<number | null>(null);
  useEffect(() => {
    const comId = lista.filter((m) => idDe(m) !== null);
    if (comId.length === 0) return;
    const antes = vista.current;
    vista.current = Math.max(antes ?? Number.NEGATIVE_INFINITY, ...comId.map((m) => idDe(m) as number));
    // The first read holds what was there before the view opened; a message newer than the opening is new.
    const novas = comId.filter((m) =>
      antes === null
        ? (lerMomento(m.createdAt as string | null)?.getTime() ?? 0) > abertaEm
        : (idDe(m) as number) > antes,
    );
    const dosOutros = novas.filter((m) => m.senderId !== eu && m.type !== "SYSTEM");
    if (dosOutros.length === 0 || !estadoCliente.get().focada) return;
    for (const m of dosOutros) anunciar(`${remetenteDa(m, eu)}: ${resumoDaMensagem(m, eu)}`);
  }, [lista, eu, abertaEm]);
}
