// The system's open-file dialog the attach button opens (GTK's own under Xvfb, which has no portal), driven with the
// keyboard as a user would. Its window is titled as that button: "Mandar foto, vídeo ou documento".
import { execFile } from "node:child_process";
import { promisify } from "node:util";

import { dormir, esperarAte, focarJanela } from "./app";

const executar = promisify(execFile);

const TITULO = "Mandar foto, vídeo ou documento";

/** Waits for the open dialog to show; answers its window and gives it the keyboard. */
export async function esperarDialogoDeAbrir(ms = 20_000): Promise<string> {
  const janela = await esperarAte(async () => {
    const { stdout } = await executar("xdotool", ["search", "--onlyvisible", "--name", `^${TITULO}$`]).catch(() => ({
      stdout: "",
    }));
    return stdout.split("\n").filter(Boolean)[0];
  }, ms);
  if (!janela) throw new Error(`o diálogo de abrir não apareceu em ${ms} ms`);
  await focarJanela(janela);
  return janela;
}

/** Types `caminho` (absolute; ASCII, as xdotool types it reliably) into the dialog's location field and presses
 * Enter: a file is chosen, a folder is opened. */
async function irPara(janela: string, caminho: string): Promise<void> {
  await executar("xdotool", ["key", "--window", janela, "ctrl+l"]);
  await dormir(300);
  await executar("xdotool", ["type", "--delay", "5", caminho]);
  await dormir(300);
  await executar("xdotool", ["key", "Return"]);
}

/** Chooses the file at `caminho` in the open dialog. */
export async function escolherNoDialogo(caminho: string): Promise<void> {
  await irPara(await esperarDialogoDeAbrir(), caminho);
}

/** Opens `pasta` in the dialog and chooses every file its first type filter shows there (Ctrl+A, then Enter). */
export async function escolherTudoNaPasta(pasta: string): Promise<void> {
  const janela = await esperarDialogoDeAbrir();
  await irPara(janela, pasta.endsWith("/") ? pasta : `${pasta}/`);
  await dormir(800); // the folder's files are listed a moment after it opens, the list holding the keyboard
  await executar("xdotool", ["key", "ctrl+a"]);
  await dormir(300);
  await executar("xdotool", ["key", "Return"]);
}
