// Typing with and without spell checking: from a key pressed on the X display to the frame after the composer holds
// its character, in the open direct conversation, with the checker on and off in alternating blocks (switched live
// through the preferences, as the settings switch does). The text has words the dictionary flags, so the checker
// has work at every word's end.
import { execFile } from "node:child_process";
import { promisify } from "node:util";

import { dormir } from "../../e2e/apoio/app";
import { semente } from "../../e2e/apoio/cenario";
import { abrirConversa } from "../../e2e/apoio/conversa";
import type { Pagina } from "../../e2e/apoio/pagina";
import { agora, compararRelogios, ms, quantil } from "./comum.mts";

const executar = promisify(execFile);

const COMPOSITOR = '[data-teste="compositor"]';
// "amanhâ", "reuniao" and "voce" are flagged; the rest are words.
const TEXTO = "amanhâ a reuniao com voce fica para depois ";

// In the page: the moment of the frame after the composer's value next grows to `comprimento` characters.
const vigiarCaractere = `
  const [seletor, comprimento] = arguments;
  window.__pintado = null;
  const campo = document.querySelector(seletor);
  const ouvir = () => {
    if (campo.value.length < comprimento) return;
    campo.removeEventListener("input", ouvir);
    requestAnimationFrame(() => setTimeout(() => { window.__pintado = performance.timeOrigin + performance.now(); }, 0));
  };
  campo.addEventListener("input", ouvir);
`;

/** The keysym xdotool presses for one character of `TEXTO`. */
const tecla = (c: string) => (c === " " ? "space" : c === "â" ? "acircumflex" : c);

async function digitarBloco(pagina: Pagina, relogio: number): Promise<number[]> {
  const atrasos: number[] = [];
  await pagina.sessao.apagarTexto(COMPOSITOR);
  for (const [i, c] of [...TEXTO].entries()) {
    await pagina.executar(vigiarCaractere, [COMPOSITOR, i + 1]);
    const inicio = agora();
    await executar("xdotool", ["key", tecla(c)]);
    const pintado = await pagina
      .esperar<number>("o caractere no compositor", "return window.__pintado;", 5_000)
      .catch(() => null);
    if (pintado !== null) atrasos.push(pintado - relogio - inicio);
    await dormir(30);
  }
  return atrasos;
}

async function verificar(pagina: Pagina, ligada: boolean): Promise<void> {
  const prefs = (await pagina.host<Record<string, unknown>>("preferencias")).corpo;
  const gravada = await pagina.host("gravar_preferencias", { prefs: { ...prefs, verificarOrtografia: ligada } });
  if (gravada.status !== 200) throw new Error(`gravar_preferencias: ${JSON.stringify(gravada.corpo)}`);
}

export async function digitacao(pagina: Pagina, blocos: number): Promise<void> {
  console.log(`\ndigitação: ${blocos} blocos de ${[...TEXTO].length} teclas com a ortografia ligada e desligada`);
  await abrirConversa(pagina, semente.direta);
  await pagina.focar();
  await pagina.sessao.clicar(COMPOSITOR);
  const { diferenca } = await compararRelogios(pagina);
  const medidas: Record<"ligada" | "desligada", number[]> = { ligada: [], desligada: [] };
  for (let b = 0; b < blocos; b++) {
    // Alternating, so a machine that slows down or speeds up weighs on both sides alike.
    for (const ligada of b % 2 === 0 ? [false, true] : [true, false]) {
      await verificar(pagina, ligada);
      medidas[ligada ? "ligada" : "desligada"].push(...(await digitarBloco(pagina, diferenca)));
    }
  }
  await pagina.sessao.apagarTexto(COMPOSITOR);
  const [ligada, desligada] = [medidas.ligada, medidas.desligada];
  for (const [nome, valores] of [
    ["ligada", ligada],
    ["desligada", desligada],
  ] as const)
    console.log(
      `  ortografia ${nome}: p50 ${ms(quantil(valores, 0.5))}, p95 ${ms(quantil(valores, 0.95))} (${valores.length} teclas)`,
    );
  const razao = quantil(ligada, 0.5) / quantil(desligada, 0.5);
  console.log(
    `  ligada ÷ desligada (p50): ${razao.toFixed(2)}; meta ≤ 1.2: ${razao <= 1.2 ? "cumprida" : "não cumprida"}`,
  );
}
