// The page's opener service on the real binary: foreign schemes are refused, http goes to the system's handler.
import { existsSync, readFileSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { registrarAbridorDeTeste } from "../apoio/abridor";
import { ambienteDaCasa, apagarCasa, criarCasa, esperarAte } from "../apoio/app";
import { SessaoWebDriver } from "../apoio/webdriver";

let sessao: SessaoWebDriver;
const casa = criarCasa();
const abertos = registrarAbridorDeTeste(casa, ["http", "file"]);

beforeAll(async () => {
  sessao = await SessaoWebDriver.abrir(ambienteDaCasa(casa));
  await sessao.navegar("app://localhost/index.html");
});

afterAll(async () => {
  await sessao?.fechar();
  apagarCasa(casa);
});

const abrir = (endereco: string) =>
  sessao.executarAssincrono<{ status: number; corpo: unknown }>(
    `
    const [endereco, feito] = arguments;
    fetch("ipc://localhost/shell/abrir", { method: "POST", body: JSON.stringify({ endereco }) })
      .then(async (r) => feito({ status: r.status, corpo: JSON.parse(await r.text()) }))
      .catch((e) => feito({ status: 0, corpo: String(e) }));
  `,
    [endereco],
  );

const linhasAbertas = () => (existsSync(abertos) ? readFileSync(abertos, "utf8").split("\n").filter(Boolean) : []);

describe("o abridor de endereços da página", () => {
  it("recusa um esquema de fora mesmo com um programa registrado para ele", async () => {
    for (const endereco of ["file:///etc/passwd", "javascript:alert(1)"]) {
      expect(await abrir(endereco)).toEqual({
        status: 400,
        corpo: "Endereço não aceito: só dá para abrir endereços http, https, mailto e tel.",
      });
    }
  });

  it("entrega um endereço http ao programa padrão do sistema", async () => {
    expect(await abrir("http://exemplo.com.br/ajuda?x=1")).toEqual({ status: 200, corpo: null });
    const linhas = await esperarAte(async () => (linhasAbertas().length > 0 ? linhasAbertas() : undefined));
    expect(linhas).toEqual(["http://exemplo.com.br/ajuda?x=1"]);
  });
});
