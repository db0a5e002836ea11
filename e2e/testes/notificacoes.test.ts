// New messages reaching the user outside the window, in the real app against the reference server, with a
// notification server of the test's own on the session bus: a notification per message while the window is hidden,
// titled and worded per conversation, none with the switch off, only the sound for another conversation while the
// window is in front, and a click that brings the window back on that conversation.
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { esperarAte, identificador, janelasVisiveis } from "../apoio/app";
import { Cenario, entrarPeloQr, semente } from "../apoio/cenario";
import { abrirConversa, esperarMensagem } from "../apoio/conversa";
import { type NotificacaoRecebida, ServidorDeNotificacoes } from "../apoio/notificacoes";
import { Pagina } from "../apoio/pagina";

const executar = promisify(execFile);

let cenario: Cenario;
let notificacoes: ServidorDeNotificacoes;
let pagina: Pagina | undefined;

beforeAll(async () => {
  cenario = await Cenario.montar();
  notificacoes = await ServidorDeNotificacoes.iniciar();
});
afterAll(async () => {
  await notificacoes?.encerrar();
  await cenario?.desmontar();
});
beforeEach(() => cenario.recomecar());
afterEach(async () => {
  await pagina?.encerrar();
  pagina = undefined;
});

async function entrar(): Promise<Pagina> {
  pagina = await Pagina.abrir(cenario.servidor.origem);
  await entrarPeloQr(pagina, cenario.servidor);
  await pagina.esperarLinhas("o grupo na lista", (linhas) => linhas.some((l) => l.id === semente.grupo));
  return pagina;
}

/** Hides the app's windows as the tray's "hide" would, and waits until the page knows it is out of sight. */
async function esconder(p: Pagina): Promise<void> {
  for (const janela of await janelasVisiveis()) await executar("xdotool", ["windowunmap", "--sync", janela]);
  await p.esperar(
    "a página fora de vista",
    `return document.visibilityState === "hidden" || !document.hasFocus() ? true : null;`,
  );
}

// In the page: the frequencies of the tones the page schedules, whatever audio context it made them in.
const espiarSom = `
  window.__tons = [];
  const criar = BaseAudioContext.prototype.createOscillator;
  BaseAudioContext.prototype.createOscillator = function () {
    const oscilador = criar.call(this);
    const marcar = oscilador.frequency.setValueAtTime.bind(oscilador.frequency);
    oscilador.frequency.setValueAtTime = (valor, quando) => {
      window.__tons.push(valor);
      return marcar(valor, quando);
    };
    return oscilador;
  };
`;

/** The next notification after those already received, or undefined once `ms` passed without one. */
function proxima(ms = 15_000): Promise<NotificacaoRecebida | undefined> {
  const antes = notificacoes.recebidas.length;
  return notificacoes.esperar((n) => notificacoes.recebidas.indexOf(n) >= antes, ms);
}

describe("notificações do sistema", () => {
  it("com a janela escondida: o grupo pelo título e o primeiro nome de quem mandou, a conversa direta pelo nome, nada com o interruptor desligado", async () => {
    const p = await entrar();
    await esconder(p);

    let chegou = proxima();
    await cenario.servidor.enviarComo(semente.carla, semente.grupo, "Almoço às 13h, pode ser?");
    const doGrupo = await chegou;
    expect(doGrupo).toMatchObject({
      app: "Dovuro Zezirezov",
      icone: identificador,
      titulo: "Família",
      corpo: "Carla: Almoço às 13h, pode ser?",
    });
    expect(doGrupo?.dicas["desktop-entry"]).toBe(identificador);
    expect(doGrupo?.acoes).toContain("default");

    // Other people's words never become the server's markup.
    chegou = proxima();
    await cenario.servidor.enviarComo(semente.bruno, semente.direta, "<b>Chego</b> às 8 & levo o pão");
    expect(await chegou).toMatchObject({
      titulo: "Bruno Lima",
      corpo: "&lt;b&gt;Chego&lt;/b&gt; às 8 &amp; levo o pão",
    });

    await p.executar(`localStorage.setItem("pm.notificacoes", "0");`);
    chegou = proxima(4_000);
    await cenario.servidor.enviarComo(semente.carla, semente.grupo, "Alguém aí?");
    await p.esperarLinhas("a mensagem na lista", (linhas) =>
      linhas.some((l) => l.id === semente.grupo && l.previa.includes("Alguém aí?")),
    );
    expect(await chegou, "no notification with the switch off").toBeUndefined();
  });

  it("com a janela em foco: nada para a conversa aberta, só o som para outra", async () => {
    const p = await entrar();
    await p.executar(espiarSom);
    await p.focar();
    await abrirConversa(p, semente.grupo);

    let chegou = proxima(4_000);
    await cenario.servidor.enviarComo(semente.carla, semente.grupo, "Estou vendo vocês");
    await esperarMensagem(p, "Estou vendo vocês");
    expect(await chegou).toBeUndefined();
    expect(await p.executar<number[]>("return window.__tons;")).toEqual([]);

    chegou = proxima(4_000);
    await cenario.servidor.enviarComo(semente.bruno, semente.direta, "Me liga depois");
    const tons = await p.esperar<number[]>(
      "o som da mensagem nova",
      "return window.__tons.length >= 2 ? window.__tons : null;",
    );
    expect(tons).toEqual([880, 1320]);
    expect(await chegou).toBeUndefined();
  });

  it("clicar na notificação traz a janela de volta naquela conversa", async () => {
    const p = await entrar();
    await p.focar();
    await abrirConversa(p, semente.direta);
    const janelas = await janelasVisiveis();
    await esconder(p);
    expect(await janelasVisiveis()).toEqual([]);

    const chegou = proxima();
    await cenario.servidor.enviarComo(semente.carla, semente.grupo, "Vem ver a foto do bolo");
    const notificacao = await chegou;
    expect(notificacao?.titulo).toBe("Família");
    notificacoes.clicar(notificacao?.id as number);

    const devolta = await esperarAte(async () => {
      const visiveis = await janelasVisiveis();
      return visiveis.some((j) => janelas.includes(j)) ? true : undefined;
    });
    expect(devolta, "the window shown again").toBe(true);
    await p.esperar(
      "o grupo aberto",
      `return document.querySelector('[data-conversa="${semente.grupo}"].ativa') &&
        document.querySelector('[data-teste="conversa"]') ? true : null;`,
    );
    await esperarMensagem(p, "Vem ver a foto do bolo");
    await p.esperar(
      "a página em vista e com o foco",
      `return document.visibilityState === "visible" && document.hasFocus() ? true : null;`,
    );
  });
});
