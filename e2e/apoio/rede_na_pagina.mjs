// Runs inside a network namespace of its own (see testes/rede.test.ts), where it may take the default route away and
// put it back: starts the app through WebKitWebDriver, listens for the page's online and offline events, and prints
// what the page saw as one JSON line. Plain JavaScript: it runs under node directly, outside the test runner.
import { execFileSync, spawn } from "node:child_process";

const [binario, porta] = process.argv.slice(2);
const base = `http://127.0.0.1:${porta}`;
const dormir = (ms) => new Promise((r) => setTimeout(r, ms));
const rota = (acao) => execFileSync("ip", ["route", acao, "default", "dev", "lo"]);

async function pedir(metodo, caminho, corpo) {
  const r = await fetch(base + caminho, {
    method: metodo,
    headers: { "Content-Type": "application/json" },
    body: corpo === undefined ? undefined : JSON.stringify(corpo),
  });
  return (await r.json()).value;
}

const driver = spawn("WebKitWebDriver", [`--port=${porta}`], { stdio: "ignore" });
try {
  for (let i = 0; i < 100; i++) {
    try {
      if ((await fetch(`${base}/status`)).ok) break;
    } catch {
      await dormir(100);
    }
  }
  const { sessionId } = await pedir("POST", "/session", {
    capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: binario, args: ["--automation"] } } },
  });
  const executar = (script) => pedir("POST", `/session/${sessionId}/execute/sync`, { script, args: [] });
  await pedir("POST", `/session/${sessionId}/url`, { url: "app://localhost/index.html" });
  await executar(`window.eventosDeRede = [];
    for (const nome of ["online", "offline"]) addEventListener(nome, () => eventosDeRede.push(nome));`);
  const visto = () => executar("return eventosDeRede.slice();");

  rota("del");
  await dormir(2000);
  const semRede = await visto();
  rota("add");
  await dormir(2000);
  const deVolta = await visto();
  await pedir("DELETE", `/session/${sessionId}`);
  process.stdout.write(`${JSON.stringify({ semRede, deVolta })}\n`);
} finally {
  driver.kill("SIGTERM");
}
