// The bridge's wrappers name commands by text; a name the host's tables do not hold is refused at run time, so they
// are checked here against the tables themselves.
import fs from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";

const raiz = path.resolve(import.meta.dirname, "../../..");
const ler = (arquivo: string) => fs.readFileSync(path.join(raiz, arquivo), "utf8");

/** The names of a host table: an entry opens with its name, positionally or as its designated `.nome`. */
const nomesDaTabela = (texto: string) =>
  [...texto.matchAll(/^\s*\{(?:\.nome = "([a-z_/]+)"|"([a-z_/]+)",\s*(?:\{|[a-z]+::))/gm)].map(
    ([, designado, posicional]) => (designado ?? posicional) as string,
  );

/** Entries built outside the tables (a feature's own entry function) name themselves the same way. */
const nomesDeEntradas = (pasta: string): string[] =>
  fs.readdirSync(path.join(raiz, pasta), { withFileTypes: true }).flatMap((e) => {
    const caminho = path.join(pasta, e.name);
    if (e.isDirectory()) return e.name === "tests" ? [] : nomesDeEntradas(caminho);
    if (!e.name.endsWith(".cpp")) return [];
    return [...ler(caminho).matchAll(/\{\.nome = "([a-z_/]+)"/g)].map(([, nome]) => nome as string);
  });

/** The names the page's wrappers send. */
const nomesChamados = (texto: string) =>
  [...texto.matchAll(/(?:chamar(?:<.*?>)?|enviarAoHost)\(\s*"([^"]+)"/g)].map(([, nome]) => nome as string);

describe("the bridge's wrappers", () => {
  const tabela = new Set([
    ...nomesDaTabela(ler("host/app/tabela_de_comandos.cpp")),
    ...nomesDaTabela(ler("host/app/tabela_de_servicos.cpp")),
    ...nomesDeEntradas("host"),
  ]);

  it.each([
    ["client/src/host/comandos.ts", "commands"],
    ["client/src/host/servicos.ts", "shell services"],
  ])("in %s call only %s the host's tables hold", (arquivo) => {
    const chamados = nomesChamados(ler(arquivo));
    expect(chamados.length).toBeGreaterThan(5);
    expect(chamados.filter((nome) => !tabela.has(nome))).toEqual([]);
  });

  it("cover every command of the host's table", () => {
    const chamados = new Set(nomesChamados(ler("client/src/host/comandos.ts")));
    const comandos = nomesDaTabela(ler("host/app/tabela_de_comandos.cpp"));
    expect(comandos.filter((nome) => !chamados.has(nome))).toEqual([]);
  });
});
