// The system's confirm box the app asks destructive questions in (GTK's message dialog), answered from the keyboard
// as a user would. It carries the app's name as its title, as the main window does: the box is the new one.
import { execFile } from "node:child_process";
import { promisify } from "node:util";

import { botoesDasCaixas } from "./acessibilidade";
import { dormir, esperarAte, focarJanela, geometria, janelasVisiveis } from "./app";

const executar = promisify(execFile);

/** The app's windows before the question: the box is the one that shows up after them. */
export async function janelasAntesDaPergunta(): Promise<Set<string>> {
  return new Set(await janelasVisiveis());
}

/**
 * Waits for the box, gives it the keyboard and answers with its action (Enter, its default) or Cancel (Escape).
 * Answers the labels its buttons showed, as a screen reader reads them.
 */
export async function responderCaixa(antes: Set<string>, resposta: "ok" | "cancelar", ms = 20_000): Promise<string[]> {
  // A box is far smaller than the app's windows, which may still be mapping when the question starts.
  const caixa = await esperarAte(async () => {
    for (const janela of await janelasVisiveis()) {
      if (!antes.has(janela) && ((await geometria(janela).catch(() => null))?.largura ?? 9999) < 900) return janela;
    }
    return undefined;
  }, ms);
  if (!caixa) throw new Error(`a caixa de confirmação não apareceu em ${ms} ms`);
  await focarJanela(caixa);
  await dormir(300); // the default button takes the focus once the box is mapped
  const [botoes = []] = await botoesDasCaixas();
  await executar("xdotool", ["key", resposta === "ok" ? "Return" : "Escape"]);
  const fechou = await esperarAte(async () => ((await janelasVisiveis()).includes(caixa) ? undefined : true), 5_000);
  if (!fechou) throw new Error("a caixa de confirmação não fechou");
  return botoes;
}
