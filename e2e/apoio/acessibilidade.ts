// The app's native windows as a screen reader sees them, through AT-SPI on the session's accessibility bus, read
// with gdbus: what GTK's own boxes show cannot be read from the page.
import { execFile } from "node:child_process";
import { promisify } from "node:util";

import { identificador } from "./app";

const executar = promisify(execFile);

interface No {
  bus: string;
  caminho: string;
}

let enderecoDoBarramento: Promise<string> | undefined;

function barramento(): Promise<string> {
  enderecoDoBarramento ??= executar("gdbus", [
    "call",
    "--session",
    "--dest",
    "org.a11y.Bus",
    "--object-path",
    "/org/a11y/bus",
    "--method",
    "org.a11y.Bus.GetAddress",
  ]).then(({ stdout }) => /'([^']*)'/.exec(stdout)?.[1] ?? "");
  return enderecoDoBarramento;
}

async function chamar(no: No, metodo: string, ...args: string[]): Promise<string> {
  const { stdout } = await executar("gdbus", [
    "call",
    "--address",
    await barramento(),
    "--dest",
    no.bus,
    "--object-path",
    no.caminho,
    "--method",
    metodo,
    ...args,
  ]);
  return stdout;
}

async function filhos(no: No): Promise<No[]> {
  const texto = await chamar(no, "org.a11y.atspi.Accessible.GetChildren");
  // gdbus names the type of the first path only.
  return [...texto.matchAll(/\('([^']*)', (?:objectpath )?'([^']*)'\)/g)].map(([, bus, caminho]) => ({
    bus: bus as string,
    caminho: caminho as string,
  }));
}

const papel = async (no: No) => /\('(.*)',\)/.exec(await chamar(no, "org.a11y.atspi.Accessible.GetRoleName"))?.[1];
const nome = async (no: No) =>
  /<'(.*)'>/.exec(await chamar(no, "org.freedesktop.DBus.Properties.Get", "org.a11y.atspi.Accessible", "Name"))?.[1] ??
  "";

/** The names of the push buttons under `no`, in the order the box lays them out. */
async function botoesSob(no: No): Promise<string[]> {
  const achados: string[] = [];
  for (const filho of await filhos(no)) {
    if ((await papel(filho)) === "push button") achados.push(await nome(filho));
    else achados.push(...(await botoesSob(filho)));
  }
  return achados;
}

/** The button labels of each message box (GTK's "alert") the app shows now; GTK names the app by its identifier. */
export async function botoesDasCaixas(aplicativo = identificador): Promise<string[][]> {
  const raiz = { bus: "org.a11y.atspi.Registry", caminho: "/org/a11y/atspi/accessible/root" };
  const caixas: string[][] = [];
  for (const app of await filhos(raiz)) {
    if ((await nome(app).catch(() => "")) !== aplicativo) continue;
    for (const janela of await filhos(app)) {
      if ((await papel(janela)) === "alert") caixas.push(await botoesSob(janela));
    }
  }
  return caixas;
}

/** ATSPI_STATE_SHOWING: the object is on the screen now. */
const MOSTRANDO = 25;

async function mostrando(no: No): Promise<boolean> {
  // "([uint32 1124073472, 0],)": the first word holds states 0 to 31.
  const baixos = Number(/\[(?:uint32 )?(\d+)/.exec(await chamar(no, "org.a11y.atspi.Accessible.GetState"))?.[1] ?? 0);
  return (baixos & (1 << MOSTRANDO)) !== 0;
}

async function itensSob(no: No): Promise<string[]> {
  const achados: string[] = [];
  for (const filho of await filhos(no)) {
    if ((await papel(filho)) === "menu item") achados.push(await nome(filho));
    else achados.push(...(await itensSob(filho)));
  }
  return achados;
}

/** The item labels of each native menu the app shows now (GTK puts each popup menu in a window of its own). */
export async function menusAbertos(aplicativo = identificador): Promise<string[][]> {
  const raiz = { bus: "org.a11y.atspi.Registry", caminho: "/org/a11y/atspi/accessible/root" };
  const menus: string[][] = [];
  for (const app of await filhos(raiz)) {
    if ((await nome(app).catch(() => "")) !== aplicativo) continue;
    for (const janela of await filhos(app)) {
      if ((await papel(janela)) === "window" && (await mostrando(janela))) menus.push(await itensSob(janela));
    }
  }
  return menus;
}

/** How many of the app's top-level windows are on the screen now, whatever the display system; null while the app
 * is not on the accessibility bus. */
export async function janelasNaTela(aplicativo = identificador): Promise<number | null> {
  const raiz = { bus: "org.a11y.atspi.Registry", caminho: "/org/a11y/atspi/accessible/root" };
  for (const app of await filhos(raiz)) {
    if ((await nome(app).catch(() => "")) !== aplicativo) continue;
    let vistas = 0;
    for (const janela of await filhos(app)) if (await mostrando(janela)) vistas++;
    return vistas;
  }
  return null;
}
