// The page talking to the host through its message handler, ipc:// and asset://, driven by WebKitWebDriver on the real binary.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { registrarAbridorDeTeste } from "../apoio/abridor";
import { ambienteDaCasa, apagarCasa, criarCasa, esperarAte, identificador } from "../apoio/app";
import { SessaoWebDriver } from "../apoio/webdriver";

let sessao: SessaoWebDriver;
const casa = criarCasa();
const abertos = registrarAbridorDeTeste(casa, ["https", "mailto"]);

beforeAll(async () => {
  sessao = await SessaoWebDriver.abrir(ambienteDaCasa(casa));
  await sessao.navegar("app://localhost/index.html");
});

afterAll(async () => {
  await sessao?.fechar();
  apagarCasa(casa);
});

const chamarDaPagina = `
  const [comando, corpo, feito] = arguments;
  fetch("ipc://localhost/" + comando, { method: "POST", body: corpo })
    .then(async (r) => feito({ status: r.status, corpo: JSON.parse(await r.text()) }))
    .catch((e) => feito({ status: 0, corpo: String(e) }));
`;

describe("a ponte vista da página", () => {
  it("sem sessão guardada, passa do splash à tela de entrada", async () => {
    // The splash lasts only while the start looks for a session; with none, the sign-in screen follows at once.
    const tela = await esperarAte(() =>
      sessao.executar<string | undefined>(`return document.querySelector('[data-teste="entrada"]') ? "entrada" : undefined;`),
    );
    expect(tela).toBe("entrada");
  });

  it.each([
    [
      "preferencias",
      "{}",
      200,
      { abrirEscondido: true, fecharEsconde: true, iconeBandeja: true, verificarOrtografia: true, zoom: 100 },
    ],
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
    // The page's clock is coarse (a millisecond or more), so calls are timed in groups of fifty.
    const grupos = await sessao.executarAssincrono<number[]>(`
      const feito = arguments[arguments.length - 1];
      (async () => {
        const grupos = [];
        for (let g = 0; g < 20; g++) {
          const inicio = performance.now();
          for (let i = 0; i < 50; i++) {
            const r = await fetch("ipc://localhost/preferencias", { method: "POST", body: "{}" });
            await r.json();
          }
          grupos.push((performance.now() - inicio) / 50);
        }
        feito(grupos.sort((a, b) => a - b));
      })();
    `);
    const mediana = ((grupos[9] ?? 0) + (grupos[10] ?? 0)) / 2;
    console.log(`ida e volta pela ponte, 1000 chamadas: mediana ${mediana.toFixed(3)} ms por chamada`);
    expect(grupos).toHaveLength(20);
  });

  it("recusa sair de app:// e manda links _blank para o sistema", async () => {
    await sessao.executar(`location.href = "https://exemplo.com.br/fora";`);
    await new Promise((r) => setTimeout(r, 1000));
    expect(await sessao.executar<string>("return location.href;")).toBe("app://localhost/index.html");

    await sessao.executar(`
      const links = [["ajuda", "https://exemplo.com.br/ajuda"], ["email", "mailto:oi@exemplo.com.br"],
                     ["script", "javascript:void 0"]];
      for (const [id, href] of links) {
        const a = document.createElement("a");
        Object.assign(a, { id, href, target: "_blank", textContent: id });
        a.style.cssText = "position:fixed;z-index:2147483647;top:" + (10 + 30 * document.querySelectorAll("a").length) + "px;left:10px";
        document.body.append(a);
      }
    `);
    for (const id of ["ajuda", "email", "script"]) await sessao.clicar(`#${id}`);
    const linhas = await esperarAte(async () => {
      const texto = existsSync(abertos) ? readFileSync(abertos, "utf8") : "";
      return texto.split("\n").filter(Boolean).length >= 2 ? texto : undefined;
    });
    expect(linhas?.split("\n").filter(Boolean).sort()).toEqual(["https://exemplo.com.br/ajuda", "mailto:oi@exemplo.com.br"]);
    expect(await sessao.executar<string>("return location.href;")).toBe("app://localhost/index.html");
  });

  it("traz uma lista de vários MB inteira pela ponte de mensagens e recusa outra origem", async () => {
    const medida = await sessao.executarAssincrono<{
      tamanho: number;
      conversas: number;
      ultima: unknown;
      igualAoIpc: boolean;
      ponteMs: number[];
      ipcMs: number[];
    }>(`
      const feito = arguments[arguments.length - 1];
      const ponte = window.webkit.messageHandlers.ponte;
      const chamar = async (caminho, args) => {
        const r = await ponte.postMessage({ caminho, corpo: JSON.stringify(args), chave: window.__chaveDaPonte });
        if (r.status !== 200) throw new Error(caminho + ": " + r.texto);
        return r.texto;
      };
      const membros = Array.from({ length: 8 }, (_, m) =>
        ({ id: "u" + m, name: "Participante número " + m + " — ação", avatarUrl: "https://exemplo.com.br/a/" + m + ".png" }));
      (async () => {
        await chamar("banco_abrir", { usuario: "medida" });
        for (let bloco = 0; bloco < 5; bloco++) {
          const lista = Array.from({ length: 1000 }, (_, i) => {
            const n = bloco * 1000 + i;
            return { id: "c" + n, type: "group", name: "Conversa nº " + n + " — ção", members: membros,
                     lastActivityAt: new Date(Date.UTC(2026, 0, 1, 0, 0, n)).toISOString() };
          });
          await chamar("gravar_conversas", { lista });
        }
        const ponteMs = [], ipcMs = [];
        let texto = "", doIpc = "";
        for (let i = 0; i < 5; i++) {
          let inicio = performance.now();
          texto = await chamar("conversas", {});
          JSON.parse(texto);
          ponteMs.push(performance.now() - inicio);
          inicio = performance.now();
          const r = await fetch("ipc://localhost/conversas", { method: "POST", body: "{}" });
          doIpc = await r.text();
          JSON.parse(doIpc);
          ipcMs.push(performance.now() - inicio);
        }
        const lista = JSON.parse(texto);
        const ultima = lista.find((c) => c.id === "c4999");
        feito({ tamanho: texto.length, conversas: lista.length, ultima: { name: ultima.name, members: ultima.members },
                igualAoIpc: JSON.stringify(lista) === JSON.stringify(JSON.parse(doIpc)), ponteMs: ponteMs.sort((a, b) => a - b), ipcMs: ipcMs.sort((a, b) => a - b) });
      })().catch((e) => feito({ erro: String(e) }));
    `);
    console.log(
      `conversas (${medida.conversas}, ${(medida.tamanho / 1e6).toFixed(1)} MB): mediana ` +
        `${medida.ponteMs[2]?.toFixed(1)} ms pela ponte de mensagens, ${medida.ipcMs[2]?.toFixed(1)} ms pelo ipc://`,
    );
    expect(medida).toMatchObject({
      conversas: 5000,
      igualAoIpc: true,
      ultima: {
        name: "Conversa nº 4999 — ção",
        members: expect.arrayContaining([expect.objectContaining({ name: "Participante número 7 — ação" })]),
      },
    });
    expect(medida.tamanho).toBeGreaterThan(4_000_000);

    // A page that is not the app's own reaches the handler but runs nothing.
    await sessao.navegar("about:blank");
    const recusa = await sessao.executarAssincrono<unknown>(`
      const feito = arguments[arguments.length - 1];
      window.webkit.messageHandlers.ponte.postMessage({ caminho: "preferencias", corpo: "{}" })
        .then((r) => feito({ status: r.status, corpo: JSON.parse(r.texto) }), (e) => feito(String(e)));
    `);
    expect(recusa).toEqual({ status: 403, corpo: "Origem não permitida" });
    await sessao.navegar("app://localhost/index.html");
  });
  it("não deixa quadro algum entrar na página nem responde a um, da origem do app ou isolado", async () => {
    await sessao.navegar("app://localhost/index.html");
    const daPonte = `
      const [caminho, corpo, feito] = arguments;
      const ponte = window.webkit && window.webkit.messageHandlers.ponte;
      if (!ponte) return feito({ status: 0, corpo: "sem ponte" });
      ponte.postMessage({ caminho, corpo, chave: window.__chaveDaPonte })
        .then((r) => feito({ status: r.status, corpo: JSON.parse(r.texto) }), (e) => feito({ status: 0, corpo: String(e) }));
    `;
    // The top frame, with its key, is heard: a session it stores reads back.
    const sessaoGuardada = JSON.stringify({ accessToken: "acesso", refreshToken: "renovacao" });
    expect(
      await sessao.executarAssincrono(daPonte, ["cofre_gravar", JSON.stringify({ nome: "sessao", valor: sessaoGuardada })]),
    ).toEqual({ status: 200, corpo: null });
    expect(await sessao.executarAssincrono(daPonte, ["cofre_ler", JSON.stringify({ nome: "sessao" })])).toEqual({
      status: 200,
      corpo: sessaoGuardada,
    });

    // A sandboxed frame (origin "null"), one of the app's own origin and one from outside, as a framing hole would let
    // in.
    const { quadros, violacoes } = await sessao.executarAssincrono<{ quadros: string[]; violacoes: string[] }>(`
      const feito = arguments[arguments.length - 1];
      const violacoes = [];
      document.addEventListener("securitypolicyviolation", (e) => violacoes.push(e.effectiveDirective + " " + e.blockedURI));
      const quadros = [["isolado", "allow-scripts", ""], ["mesma-origem", "allow-scripts allow-same-origin", ""],
                       ["de-fora", "allow-scripts", "https://exemplo.com.br/"]];
      for (const [id, sandbox, src] of quadros) {
        const quadro = Object.assign(document.createElement("iframe"), { id });
        quadro.setAttribute("sandbox", sandbox);
        if (src) quadro.src = src;
        else quadro.srcdoc = "<p id=dentro>quadro</p>";
        document.body.append(quadro);
      }
      setTimeout(() => feito({ quadros: quadros.map(([id]) => id), violacoes }), 1500);
    `);
    // The content policy refuses a frame from outside; the frames written in the page do not even navigate.
    expect(violacoes).toEqual([expect.stringMatching(/^frame-src https:\/\/exemplo\.com\.br/)]);
    for (const id of quadros) {
      const elemento = await sessao.elemento(`#${id}`);
      await sessao.comando("POST", "/frame", { id: { "element-6066-11e4-a52e-4f735466cecf": elemento } });
      try {
        // Nothing loaded in the frame: what runs here is the driver's script, standing for a script a hole let in.
        expect(await sessao.executar<boolean>("return document.getElementById('dentro') !== null;"), id).toBe(false);
        expect(await sessao.executar<unknown>("return window.__chaveDaPonte ?? null;"), id).toBeNull();
        const lida = await sessao.executarAssincrono(daPonte, ["cofre_ler", JSON.stringify({ nome: "sessao" })]);
        expect(lida, id).toEqual({ status: 403, corpo: "Origem não permitida" });
      } finally {
        await sessao.comando("POST", "/frame/parent", {});
      }
    }
    await sessao.executarAssincrono(daPonte, ["cofre_apagar", JSON.stringify({ nome: "sessao" })]);
  });
  it("sobrevive a leituras de mídia canceladas no meio pelo esquema asset", async () => {
    // A large file of the media folder, read and dropped again and again, as a viewer closed at once does.
    const pasta = path.join(casa, "dados", identificador, "midia", "chat-u1");
    mkdirSync(pasta, { recursive: true });
    const arquivo = path.join(pasta, "grande.bin");
    writeFileSync(arquivo, Buffer.alloc(30 * 1024 * 1024, 7));
    const lidas = await sessao.executarAssincrono<{ canceladas: number; inteiras: number }>(
      `const [arquivo, feito] = arguments;
      (async () => {
        let canceladas = 0, inteiras = 0;
        for (let i = 0; i < 30; i++) {
          const controle = new AbortController();
          const leitura = fetch("asset://localhost" + arquivo, { signal: controle.signal })
            .then((r) => r.arrayBuffer()).then(() => inteiras++, () => canceladas++);
          setTimeout(() => controle.abort(), i % 6);
          await leitura;
        }
        const ultima = await fetch("asset://localhost" + arquivo).then((r) => r.arrayBuffer());
        feito({ canceladas, inteiras: inteiras + (ultima.byteLength === 30 * 1024 * 1024 ? 1 : 0) });
      })();`,
      [arquivo],
    );
    expect(lidas.canceladas + lidas.inteiras).toBe(31);
    expect(lidas.inteiras).toBeGreaterThanOrEqual(1);
    expect(await sessao.executar<number>("return 1 + 1;")).toBe(2);
  });
});
