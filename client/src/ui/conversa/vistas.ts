// Channel messages the user has seen, gathered across channels and reported in batches. Each id is reported once
// in the page's life.
import { useEffect } from "react";
import { contarVistas } from "../../core/envio/operacoes";

const ESPERA_MS = 800;
const VISIVEL = 0.6;

const relatados = new Set<number>();
const pendentes = new Map<string, Set<number>>();
let relogio: ReturnType<typeof setTimeout> | null = null;

function enviar(): void {
  relogio = null;
  const lotes = [...pendentes];
  pendentes.clear();
  for (const [conversa, ids] of lotes) void contarVistas(conversa, [...ids]);
}

/** Notes that the user saw these messages of a channel; the batch leaves 800 ms after the latest sighting. */
export function vistas(conversa: string, ids: readonly number[]): void {
  const novos = ids.filter((id) => Number.isSafeInteger(id) && id > 0 && !relatados.has(id));
  if (novos.length === 0) return;
  const pendente = pendentes.get(conversa) ?? new Set<number>();
  for (const id of novos) {
    relatados.add(id);
    pendente.add(id);
  }
  pendentes.set(conversa, pendente);
  if (relogio !== null) clearTimeout(relogio);
  relogio = setTimeout(enviar, ESPERA_MS);
}

/** Watches the rows of a channel's column; a row counts as seen once 60 % of it is in view. */
export function useVistasDoCanal(
  rolagem: React.RefObject<HTMLDivElement | null>,
  conversa: string,
  canal: boolean,
  linhas: readonly unknown[],
): void {
  useEffect(() => {
    // Each new read of the messages, and each step of drawing older rows, brings new rows to watch.
    void linhas;
    const raiz = rolagem.current;
    if (!canal || raiz === null || typeof IntersectionObserver === "undefined") return;
    const observador = new IntersectionObserver(
      (entradas) => {
        const ids = entradas
          .filter((e) => e.isIntersecting && e.intersectionRatio >= VISIVEL)
          .map((e) => Number((e.target as HTMLElement).dataset.mensagemId));
        vistas(conversa, ids);
      },
      { root: raiz, threshold: VISIVEL },
    );
    for (const linha of raiz.querySelectorAll("[data-mensagem-id]")) observador.observe(linha);
    return () => observador.disconnect();
  }, [rolagem, conversa, canal, linhas]);
}
