// The network coming back reaches the page as its "online" event. The route is taken away and put back inside a
// network namespace of the test's own, so the machine's network is never touched.
import { execFile, spawnSync } from "node:child_process";
import path from "node:path";
import { promisify } from "node:util";
import { afterAll, describe, expect, it } from "vitest";

import { ambienteDaCasa, apagarCasa, binarioDoApp, criarCasa } from "../apoio/app";

const executar = promisify(execFile);
const casa = criarCasa();
afterAll(() => apagarCasa(casa));

const podeIsolarARede = spawnSync("unshare", ["-n", "true"]).status === 0;

describe("a volta da rede", () => {
  it.skipIf(!podeIsolarARede)("dispara online na página uma vez quando a rota volta, e nada quando ela some", async () => {
    const roteiro = path.join(import.meta.dirname, "../apoio/rede_na_pagina.mjs");
    const { stdout } = await executar(
      "unshare",
      ["-n", "sh", "-c", 'ip link set lo up && ip route add default dev lo && exec node "$0" "$1" 4444', roteiro, binarioDoApp],
      { env: ambienteDaCasa(casa), timeout: 90_000 },
    );
    expect(JSON.parse(stdout)).toEqual({ semRede: [], deVolta: ["online"] });
  });
});
