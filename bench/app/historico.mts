// The phone's history brought into a freshly signed-in app: from the call that has the phone upload a large made-up
// archive (which also tells the app it waits) to the conversation list painted with every new conversation. Its
// floor is the host's import of the same archive alone: a second app, signed in to the same account with a store
// as fresh as the first one's was, runs `importar_historico` over the page bridge with nothing else going on.
import { type Cenario, entrarPeloQr, semente } from "../../e2e/apoio/cenario";
import { esvaziarCofre } from "../../e2e/apoio/chaveiro";
import { Pagina } from "../../e2e/apoio/pagina";
import { anotarComandos, esperarSossego, partesDoTempo, primeiro, tirarComandos } from "./comandos.mts";
import { agora, mediana, ms } from "./comum.mts";

interface Geracao {
  conversas: number;
  mensagens: number;
}

// In the page: the address and account of the app's own import, and its answer, so the floor can import the very
// same archive. The key is not kept here; it is read from the vault, as the app reads it.
const guardarImportacao = `
  const prototipo = Object.getPrototypeOf(window.webkit.messageHandlers.ponte);
  const anterior = prototipo.postMessage;
  window.__importacao = null;
  prototipo.postMessage = function (mensagem) {
    const resposta = anterior.call(this, mensagem);
    if (mensagem && mensagem.caminho === "importar_historico" && window.__importacao === null) {
      const { url, eu } = JSON.parse(mensagem.corpo);
      const importacao = (window.__importacao = { url, eu, status: null, texto: null });
      resposta.then((r) => Object.assign(importacao, { status: r.status, texto: r.texto }), () => {});
    }
    return resposta;
  };
`;

// In the page: the list draws only the rows in view inside a box as tall as all of them, so its row count is that
// box's height over one row's. Notes when the count first reaches the total, and the frame after.
const vigiarLista = `
  const [total, alturaDaLinha] = arguments;
  const relogio = () => performance.timeOrigin + performance.now();
  const l = (window.__lista = { dom: null, pintada: null, vistas: 0 });
  const contar = () => {
    const caixa = document.querySelector(".lista-linhas");
    return caixa ? Math.round(parseFloat(caixa.style.height) / alturaDaLinha) : 0;
  };
  const ver = () => {
    l.vistas = contar();
    if (l.dom !== null || l.vistas < total) return;
    l.dom = relogio();
    observador.disconnect();
    requestAnimationFrame(() => setTimeout(() => (l.pintada = relogio()), 0));
  };
  const observador = new MutationObserver(ver);
  observador.observe(document.querySelector(".lista"), {
    subtree: true, childList: true, attributes: true, attributeFilter: ["style"],
  });
  ver();
`;

// The height of one row, from the list while all its rows are drawn (a new account's few).
const alturaDaLinha = `
  const caixa = document.querySelector(".lista-linhas");
  const linhas = document.querySelectorAll("[data-conversa]").length;
  return caixa && linhas > 0 ? parseFloat(caixa.style.height) / linhas : null;
`;

// In the page: one host command over the bridge, past the wrapper that notes commands, timed from the call to its
// answer.
const chamarPelaPonte = `
  const [caminho, corpo, feito] = arguments;
  const inicio = performance.now();
  window.__comandos.original.call(window.webkit.messageHandlers.ponte, { caminho, corpo }).then(
    (r) => feito({ ms: performance.now() - inicio, status: r.status, texto: r.texto }),
    (e) => feito({ ms: performance.now() - inicio, status: 0, texto: String(e) }),
  );
`;

interface Importacao {
  url: string;
  eu: string;
  status: number | null;
  texto: string | null;
}

/** A fresh app signed in to the seed's account, its first sync over and the store at rest. */
async function appNovo(cenario: Cenario): Promise<{ pagina: Pagina; sessionId: string }> {
  const pagina = await Pagina.abrir(cenario.servidor.origem);
  const { sessionId } = await entrarPeloQr(pagina, cenario.servidor);
  await pagina.esperarLinhas(
    "as conversas da semente",
    (linhas) => linhas.some((l) => l.id === semente.direta),
    60_000,
  );
  await pagina.executar(anotarComandos);
  await esperarSossego(pagina);
  return { pagina, sessionId };
}

interface Rodada {
  figura: number;
  doApp: number;
  piso: number;
}

async function rodada(cenario: Cenario, gerar: Geracao, partes: ReturnType<typeof partesDoTempo>): Promise<Rodada> {
  await cenario.recomecar();
  const { pagina, sessionId } = await appNovo(cenario);
  let importacao: Importacao;
  let chave: string | null;
  let resultado: Omit<Rodada, "piso">;
  try {
    const altura = await pagina.executar<number | null>(alturaDaLinha);
    if (altura === null) throw new Error("a lista não mostrou linhas");
    const antes = (await pagina.linhas()).length;
    const total = antes + gerar.conversas;
    await pagina.executar(guardarImportacao);
    await pagina.executar(vigiarLista, [total, altura]);
    await tirarComandos(pagina);
    const inicio = agora();
    await cenario.servidor.dev("POST", "celular/historico", { sessionId, gerar });
    const respondida = agora();
    const lista = await pagina
      .esperar<{ dom: number; pintada: number }>(
        `${total} linhas na lista`,
        "const l = window.__lista; return l.pintada !== null ? l : null;",
        180_000,
      )
      .catch(async (erro) => {
        const vistas = await pagina.executar<number>("return window.__lista.vistas;");
        throw new Error(`${String(erro)}; a lista chegou a ${vistas} linhas`);
      });
    const comandos = await tirarComandos(pagina);
    const doApp = await pagina.executar<Importacao | null>("return window.__importacao;");
    if (doApp?.status !== 200) throw new Error(`a importação do app: ${JSON.stringify(doApp)}`);
    importacao = doApp;
    chave = await pagina.cofre(`historico.${doApp.eu}`);
    const importar = primeiro(comandos, "importar_historico", inicio);
    const ler = importar?.fim ? primeiro(comandos, "conversas", importar.fim) : undefined;
    partes.anotar("pedido", respondida - inicio);
    partes.anotar("ate-importar", importar && importar.inicio - respondida);
    partes.anotar("importar", importar?.fim && importar.fim - importar.inicio);
    partes.anotar("ate-ler", ler && importar?.fim && ler.inicio - importar.fim);
    partes.anotar("ler", ler?.fim && ler.fim - ler.inicio);
    partes.anotar("dom", ler?.fim && lista.dom - ler.fim);
    partes.anotar("pintar", lista.pintada - lista.dom);
    resultado = { figura: lista.pintada - inicio, doApp: lista.pintada - respondida };
    console.log(
      `  rodada: ${total} linhas pintadas ${ms(resultado.figura)} depois do pedido (${ms(resultado.doApp)} depois da resposta), importação ${importacao.texto}`,
    );
  } finally {
    await pagina.encerrar();
  }

  // The floor, once the first app is gone: a second app of the same account, whose store holds what the first one's
  // held before the upload, imports the same archive. The keyring is shared, so it is emptied first: the second
  // app then signs in with a session of its own rather than the first one's (whose key was read before).
  await esvaziarCofre();
  const segundo = await appNovo(cenario);
  try {
    const corpo = JSON.stringify({ chave, url: importacao.url, eu: importacao.eu });
    const piso = await segundo.pagina.sessao.executarAssincrono<{ ms: number; status: number; texto: string }>(
      chamarPelaPonte,
      ["importar_historico", corpo],
    );
    if (piso.status !== 200 || piso.texto !== importacao.texto) {
      throw new Error(`a importação do piso respondeu ${piso.status} ${piso.texto}, a do app ${importacao.texto}`);
    }
    console.log(`         piso: importar_historico sozinho num banco novo ${ms(piso.ms)}`);
    return { ...resultado, piso: piso.ms };
  } finally {
    await segundo.pagina.encerrar();
  }
}

/** `vezes` imports of `gerar`, each into a freshly signed-in app, each beside its own floor. */
export async function historico(cenario: Cenario, gerar: Geracao, vezes: number) {
  console.log(
    `\nhistórico do celular: ${gerar.mensagens} mensagens em ${gerar.conversas} conversas, ${vezes} importações`,
  );
  const partes = partesDoTempo();
  const rodadas: Rodada[] = [];
  for (let i = 0; i < vezes; i++) rodadas.push(await rodada(cenario, gerar, partes));
  const [figura, doApp, piso] = [
    mediana(rodadas.map((r) => r.figura)),
    mediana(rodadas.map((r) => r.doApp)),
    mediana(rodadas.map((r) => r.piso)),
  ];
  console.log(`  do pedido de subida à lista pintada com as conversas novas: mediana ${ms(figura)}`);
  console.log(`  piso, importar_historico do mesmo arquivo sozinho num banco novo: mediana ${ms(piso)}`);
  // Each round's figure and floor run one after the other, so the ratio is taken round by round.
  const razoes = (campo: "figura" | "doApp") => rodadas.map((r) => (r[campo] / r.piso).toFixed(2)).join(", ");
  console.log(
    `  razão mediana ${ms(figura)} / ${ms(piso)} = ${(figura / piso).toFixed(2)}, por rodada ${razoes("figura")} (meta ≤ 1.3)`,
  );
  console.log(
    `  sem o celular montando o arquivo (da resposta do pedido): mediana ${ms(doApp)}, razão ${(doApp / piso).toFixed(2)}, por rodada ${razoes("doApp")}`,
  );
  console.log(
    `  por partes (p50): o pedido (o celular monta e sobe o arquivo) ${partes.p50("pedido")}; da resposta à chamada de importar_historico ${partes.p50("ate-importar")}, importar_historico ${partes.p50("importar")}, da resposta à leitura da lista ${partes.p50("ate-ler")}, conversas ${partes.p50("ler")}, da resposta às linhas no DOM ${partes.p50("dom")}, ao quadro seguinte ${partes.p50("pintar")}`,
  );
}
