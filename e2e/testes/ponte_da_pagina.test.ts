// The page talking to the host through ipc://, driven by WebKitWebDriver on the real binary.
import { rmSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { ambienteDaCasa, criarCasa } from "../apoio/app";
import { SessaoWebDriver } from "../apoio/webdriver";

let sessao: SessaoWebDriver;
const casa = criarCasa();

beforeAll(async () => {
  sessao = await SessaoWebDriver.abrir(ambienteDaCasa(casa));
  await sessao.navegar("app://localhost/index.html");
});

afterAll(async () => {
  await sessao?.fechar();
  rmSync(casa, { recursive: true, force: true });
});

const chamarDaPagina = `
  const [comando, corpo, feito] = arguments;
  fetch("ipc://localhost/" + comando, { method: "POST", body: corpo })
    .then(async (r) => feito({ status: r.status, corpo: JSON.parse(await r.text()) }))
    .catch((e) => feito({ status: 0, corpo: String(e) }));
`;

describe("a ponte vista da página", () => {
  it("mostra o splash com o logo", async () => {
    const logo = await sessao.executar<{ alt: string; largura: number; animacao: string }>(`
      const img = document.querySelector(".splash img");
      return img && { alt: img.alt, largura: img.getBoundingClientRect().width,
                      animacao: getComputedStyle(img).animationDuration };
    `);
    expect(logo).toEqual({ alt: "Dovuro Zezirezov", largura: 72, animacao: "1.6s" });
  });

  it.each([
    ["preferencias", "{}", 200, { abrirEscondido: true, fecharEsconde: true, iconeBandeja: true }],
    ["nao_existe", "{}", 404, 'Comando desconhecido: "nao_existe"'],
    ["selo", "{}", 400, 'Comando "selo": falta o argumento "total"'],
  ])("%s answers %s with status %i", async (comando, corpo, status, esperado) => {
    const resposta = await sessao.executarAssincrono<{ status: number; corpo: unknown }>(chamarDaPagina, [
      comando,
      corpo,
    ]);
    expect(resposta).toEqual({ status, corpo: esperado });
  });

  it("mede a ida e volta de 1000 chamadas", async () => {
    // The page's clock is coarse (about 1 ms), so calls are timed in groups of ten.
    const grupos = await sessao.executarAssincrono<number[]>(`
      const feito = arguments[arguments.length - 1];
      (async () => {
        const grupos = [];
        for (let g = 0; g < 100; g++) {
          const inicio = performance.now();
          for (let i = 0; i < 10; i++) {
            const r = await fetch("ipc://localhost/preferencias", { method: "POST", body: "{}" });
            await r.json();
          }
          grupos.push((performance.now() - inicio) / 10);
        }
        feito(grupos.sort((a, b) => a - b));
      })();
    `);
    const mediana = ((grupos[49] ?? 0) + (grupos[50] ?? 0)) / 2;
    console.log(`ida e volta pela ponte, 1000 chamadas: mediana ${mediana.toFixed(3)} ms por chamada`);
    expect(grupos).toHaveLength(100);
  });
});
