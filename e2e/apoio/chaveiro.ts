// The vault needs a Secret Service on the session bus. The tests run in a D-Bus session of their own
// (dbus-run-session), where nothing unlocks a keyring: start GNOME Keyring unlocked with a test password, in a home
// of its own, unless a Secret Service already answers on this bus.
import { execFile, spawn } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";

import { esperarAte } from "./app";

const executar = promisify(execFile);
const identificadorDoCofre = "br.com.dovuro.Zezirezov.cofre";

async function servicoDeSegredos(): Promise<boolean> {
  try {
    const { stdout } = await executar("gdbus", [
      "call",
      "--session",
      "--dest",
      "org.freedesktop.DBus",
      "--object-path",
      "/org/freedesktop/DBus",
      "--method",
      "org.freedesktop.DBus.NameHasOwner",
      "org.freedesktop.secrets",
    ]);
    return stdout.includes("true");
  } catch {
    return false;
  }
}

const chamarSegredos = (objeto: string, metodo: string, ...args: string[]) =>
  executar("gdbus", ["call", "--session", "--dest", "org.freedesktop.secrets", "--object-path", objeto, "--method", metodo, ...args]);

/** Deletes every entry the app keeps in the vault, so that each test starts as a computer never paired. */
export async function esvaziarCofre(): Promise<void> {
  const { stdout } = await chamarSegredos(
    "/org/freedesktop/secrets",
    "org.freedesktop.Secret.Service.SearchItems",
    `{'servico': '${identificadorDoCofre}'}`,
  );
  for (const [, item] of stdout.matchAll(/'(\/org\/freedesktop\/secrets\/[^']+)'/g)) {
    await chamarSegredos(item as string, "org.freedesktop.Secret.Item.Delete");
  }
}

/** Deletes the app's vault entry `nome`, as a keyring reset would, while the app is closed. */
export async function apagarDoCofre(nome: string): Promise<void> {
  const { stdout } = await chamarSegredos(
    "/org/freedesktop/secrets",
    "org.freedesktop.Secret.Service.SearchItems",
    `{'servico': '${identificadorDoCofre}', 'nome': '${nome}'}`,
  );
  const itens = [...stdout.matchAll(/'(\/org\/freedesktop\/secrets\/[^']+)'/g)];
  if (itens.length === 0) throw new Error(`o cofre não tem a entrada ${nome}`);
  for (const [, item] of itens) await chamarSegredos(item as string, "org.freedesktop.Secret.Item.Delete");
}

export async function garantirChaveiro(): Promise<void> {
  if (await servicoDeSegredos()) return;
  const casa = mkdtempSync(path.join(tmpdir(), "dz-e2e-chaveiro-"));
  const processo = spawn("gnome-keyring-daemon", ["--unlock", "--components=secrets"], {
    env: { ...process.env, HOME: casa, XDG_DATA_HOME: path.join(casa, "dados") },
    stdio: ["pipe", "ignore", "ignore"],
  });
  processo.stdin?.end("senha-de-teste");
  const pronto = await esperarAte(async () => ((await servicoDeSegredos()) ? true : undefined), 10_000);
  if (!pronto) throw new Error("o GNOME Keyring não apareceu no barramento da sessão");
}
