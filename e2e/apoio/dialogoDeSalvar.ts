// The system's save dialog (GTK's own under Xvfb, which has no portal), driven with the keyboard as a user would.
// Its window is titled as the button that opens it: "Salvar".
import { execFile } from "node:child_process";
import { promisify } from "node:util";

import { dormir, esperarAte, focarJanela } from "./app";

const executar = promisify(execFile);

async function janelasTituladas(titulo: string): Promise<string[]> {
  const { stdout } = await executar("xdotool", ["search", "--onlyvisible", "--name", `^${titulo}$`]).catch(() => ({
    stdout: "",
  }));
  return stdout.split("\n").filter(Boolean);
}

/** Waits for the save dialog to show; answers its window and gives it the keyboard, its name field focused. */
export async function esperarDialogoDeSalvar(ms = 20_000): Promise<string> {
  const janela = await esperarAte(async () => (await janelasTituladas("Salvar"))[0], ms);
  if (!janela) throw new Error(`o diálogo de salvar não apareceu em ${ms} ms`);
  await focarJanela(janela);
  await dormir(300); // the name field takes the focus once the window is mapped
  return janela;
}

/** Whether the save dialog is still on the screen. */
export async function dialogoDeSalvarAberto(): Promise<boolean> {
  return (await janelasTituladas("Salvar")).length > 0;
}

/** In the open save dialog, replaces the proposed name by `caminho` (an absolute path; ASCII, as xdotool types it
 * reliably) and confirms; with no `caminho`, confirms the proposed name in the proposed folder. */
export async function salvarNoDialogo(caminho?: string): Promise<void> {
  await esperarDialogoDeSalvar();
  if (caminho !== undefined) {
    await executar("xdotool", ["key", "ctrl+a"]);
    await executar("xdotool", ["type", "--delay", "5", caminho]);
    await dormir(300);
  }
  await executar("xdotool", ["key", "Return"]);
}

/** Closes the open save dialog without choosing, as Escape does. */
export async function cancelarDialogo(): Promise<void> {
  await esperarDialogoDeSalvar();
  await executar("xdotool", ["key", "Escape"]);
}
