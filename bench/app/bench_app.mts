// The real app against the reference server: cold start with a stored account (partida.mts), the delay from a
// message sent to its row on screen, how many conversation-list reads a burst of messages causes, the conversation
// figures (conversa.mts), the catch-up after time away (ausencia.mts), switching between two long conversations
// (troca.mts), sending in long ones (envio.mts) and the rest below. Run by bench/app/run.
import { dormir } from "../../e2e/apoio/app";
import { Cenario, semente } from "../../e2e/apoio/cenario";
import type { Pagina } from "../../e2e/apoio/pagina";
import { atualizacao } from "./atualizacao.mts";
import { ausencia } from "./ausencia.mts";
import { busca } from "./busca.mts";
import { agora, clienteNu, ms, prepararConta, quantil, vigiarPrevia } from "./comum.mts";
import { medirConversa } from "./conversa.mts";
import { digitacao } from "./digitacao.mts";
import { fotoRecebida } from "./foto_recebida.mts";
import { historico } from "./historico.mts";
import { notificacao } from "./notificacao.mts";
import { partida } from "./partida.mts";
import { envio } from "./envio.mts";
import { soak } from "./soak.mts";
import { troca } from "./troca.mts";

interface Opcoes {
  so: string | null;
  partida: number[];
  aoVivo: number;
  rodadas: number;
  mensagens: number;
  limiar: number;
  fotos: number;
  importacoes: number;
  minutos: number;
  porSegundo: number;
  conversas: number;
  trocas: number;
  envios: number;
}

function lerOpcoes(argv: string[]): Opcoes {
  const opcoes: Opcoes = {
    so: null,
    partida: [1000, 10_000],
    aoVivo: 5000,
    rodadas: 5,
    mensagens: 40,
    limiar: 1500,
    fotos: 20,
    importacoes: 3,
    minutos: 10,
    porSegundo: 10,
    conversas: 50,
    trocas: 100,
    envios: 100,
  };
  for (let i = 0; i < argv.length; i += 2) {
    const [nome, valor] = [argv[i], argv[i + 1] ?? ""];
    if (nome === "--so") opcoes.so = valor;
    else if (nome === "--conversas-partida") opcoes.partida = valor.split(",").map(Number);
    else if (nome === "--conversas-ao-vivo") opcoes.aoVivo = Number(valor);
    else if (nome === "--rodadas") opcoes.rodadas = Number(valor);
    else if (nome === "--mensagens") opcoes.mensagens = Number(valor);
    else if (nome === "--limiar") opcoes.limiar = Number(valor);
    else if (nome === "--fotos") opcoes.fotos = Number(valor);
    else if (nome === "--importacoes") opcoes.importacoes = Number(valor);
    else if (nome === "--minutos") opcoes.minutos = Number(valor);
    else if (nome === "--por-segundo") opcoes.porSegundo = Number(valor);
    else if (nome === "--conversas") opcoes.conversas = Number(valor);
    else if (nome === "--trocas") opcoes.trocas = Number(valor);
    else if (nome === "--envios") opcoes.envios = Number(valor);
    else throw new Error(`opção desconhecida: ${nome}`);
  }
  return opcoes;
}

// In the page: the time each host command takes, from the page's call to its answer, by command.
const cronometrarComandos = `
  const prototipo = Object.getPrototypeOf(window.webkit.messageHandlers.ponte);
  const original = prototipo.postMessage;
  const tempos = (window.__tempos = {});
  prototipo.postMessage = function (mensagem) {
    const inicio = performance.now();
    const resposta = original.call(this, mensagem);
    const anotar = () => (tempos[mensagem.caminho] ??= []).push(performance.now() - inicio);
    resposta.then(anotar, anotar);
    return resposta;
  };
`;

async function aoVivo(cenario: Cenario, pagina: Pagina, opcoes: Opcoes) {
  console.log(`\nao vivo: ${opcoes.aoVivo + 4} conversas no banco, ${opcoes.mensagens} mensagens, uma por vez`);
  const piso = await clienteNu(cenario.servidor);
  await pagina.executar(cronometrarComandos);
  const atrasos: number[] = [];
  const pisos: number[] = [];
  let perdidas = 0;
  for (let i = 0; i < opcoes.mensagens; i++) {
    const texto = `Medida ao vivo ${i + 1}`;
    await pagina.executar(vigiarPrevia, [semente.direta, texto]);
    const inicio = agora();
    await cenario.servidor.enviarComo(semente.bruno, semente.direta, texto);
    const mostrada = await pagina
      .esperar<number>(`a prévia "${texto}"`, "return window.__mostrada;", 10_000)
      .catch(() => null);
    if (mostrada === null) {
      perdidas++;
      continue;
    }
    atrasos.push(mostrada - inicio);
    const chegada = piso.chegadas.get(texto);
    if (chegada) pisos.push(chegada - inicio);
    await dormir(100);
  }
  piso.fechar();
  if (perdidas > 0) console.log(`  ${perdidas} mensagens não apareceram na linha em 10 s (fora das medidas)`);
  console.log(
    `  da mensagem mandada à linha na tela: p50 ${ms(quantil(atrasos, 0.5))}, p95 ${ms(quantil(atrasos, 0.95))} (meta p50 < 50 ms)`,
  );
  console.log(
    `  piso, o evento num cliente Socket.IO nu: p50 ${ms(quantil(pisos, 0.5))}, p95 ${ms(quantil(pisos, 0.95))}`,
  );
  console.log(`  razão p50 ${(quantil(atrasos, 0.5) / quantil(pisos, 0.5)).toFixed(1)}`);
  const tempos = await pagina.executar<Record<string, number[]>>("return window.__tempos;");
  const porComando = Object.entries(tempos)
    .sort(([, a], [, b]) => b.length - a.length)
    .map(([comando, t]) => `${comando} ${t.length}× p50 ${ms(quantil(t, 0.5))}`);
  console.log(`  comandos do host no caminho (da chamada à resposta): ${porComando.join("; ")}`);
}

// In the page: count the conversation-list reads going to the host (whole or by id), and how many are in flight at
// once. Commands travel over the host's message handler, so its postMessage is wrapped on the prototype (the
// handler's own wrapper object can be collected and come back without what was set on it).
const contarLeituras = `
  if (!window.__leituras) {
    const prototipo = Object.getPrototypeOf(window.webkit.messageHandlers.ponte);
    const original = prototipo.postMessage;
    const contagem = (window.__leituras = { total: 0, porId: 0, emVoo: 0, maximo: 0 });
    prototipo.postMessage = function (mensagem) {
      const caminho = mensagem && mensagem.caminho;
      if (caminho !== "conversas" && caminho !== "conversas_por_id") return original.call(this, mensagem);
      contagem.total++;
      if (caminho === "conversas_por_id") contagem.porId++;
      contagem.emVoo++;
      contagem.maximo = Math.max(contagem.maximo, contagem.emVoo);
      const resposta = original.call(this, mensagem);
      resposta.then(() => contagem.emVoo--, () => contagem.emVoo--);
      return resposta;
    };
  }
  Object.assign(window.__leituras, { total: 0, porId: 0, maximo: window.__leituras.emVoo });
`;

async function rajada(cenario: Cenario, pagina: Pagina, conversas: string[]) {
  const total = 200;
  console.log(`\nrajada: ${total} mensagens em 1 s sobre ${conversas.length} conversas`);
  await pagina.executar(contarLeituras);
  await pagina.executar(vigiarPrevia, [conversas[(total - 1) % conversas.length], `Rajada ${total}`]);
  const inicio = agora();
  const envios: Promise<unknown>[] = [];
  for (let i = 0; i < total; i++) {
    const alvo = conversas[i % conversas.length] as string;
    envios.push(cenario.servidor.enviarComo(semente.bruno, alvo, `Rajada ${i + 1}`));
    await dormir(Math.max(0, inicio + ((i + 1) * 1000) / total - agora()));
  }
  await Promise.all(envios);
  const enviadas = agora() - inicio;
  const mostrada = await pagina
    .esperar<number>("a última mensagem da rajada na lista", "return window.__mostrada;", 60_000)
    .catch(() => null);
  // Let whatever read the burst still started finish before counting.
  await pagina
    .esperar("nenhuma leitura em voo", "return window.__leituras.emVoo === 0 ? true : null;", 30_000)
    .catch(() => {});
  const contagem = await pagina.executar<{ total: number; porId: number; maximo: number }>("return window.__leituras;");
  const ultima = mostrada === null ? "não apareceu em 60 s" : `na tela ${ms(mostrada - inicio)} depois do início`;
  console.log(`  enviadas em ${ms(enviadas)}; a última ${ultima}`);
  console.log(
    `  leituras da lista: ${contagem.total}, ${contagem.porId} delas só das conversas mudadas (uma por mudança seriam ${total}); no máximo ${contagem.maximo} em voo`,
  );
  console.log(`  meta (no máximo uma em voo e uma esperando): ${contagem.maximo <= 1 ? "cumprida" : "não cumprida"}`);
}

async function principal() {
  const opcoes = lerOpcoes(process.argv.slice(2));
  const cenario = await Cenario.montar();
  try {
    const medir = (nome: string) => opcoes.so === null || opcoes.so.split(",").includes(nome);
    if (medir("partida")) for (const n of opcoes.partida) await partida(cenario, n, opcoes.rodadas, opcoes.limiar);
    if (medir("ao-vivo") || medir("rajada")) {
      console.log(`\npreparando a conta com ${opcoes.aoVivo + 4} conversas`);
      const { pagina } = await prepararConta(cenario, opcoes.aoVivo);
      try {
        if (medir("ao-vivo")) await aoVivo(cenario, pagina, opcoes);
        const linhas = (await pagina.linhas()).slice(0, 20).map((l) => l.id);
        if (medir("rajada")) await rajada(cenario, pagina, linhas);
      } finally {
        await pagina.encerrar();
      }
    }
    if (["abrir", "rolar", "chegada", "enviar"].some(medir)) {
      console.log("\npreparando a conta para as medidas de uma conversa");
      const { pagina } = await prepararConta(cenario, 0);
      try {
        await medirConversa(cenario, pagina, medir, opcoes.mensagens);
      } finally {
        await pagina.encerrar();
      }
    }
    if (medir("ausencia")) await ausencia(cenario);
    if (medir("trocar")) {
      console.log("\npreparando a conta para a troca de conversas");
      const { pagina } = await prepararConta(cenario, 0);
      try {
        await troca(cenario, pagina, opcoes.trocas);
      } finally {
        await pagina.encerrar();
      }
    }
    if (medir("enviar-longa")) {
      console.log("\npreparando a conta para os envios numa conversa longa e num grupo cheio");
      const { pagina } = await prepararConta(cenario, 0);
      try {
        await envio(cenario, pagina, opcoes.envios);
      } finally {
        await pagina.encerrar();
      }
    }
    if (medir("foto-recebida")) {
      console.log("\npreparando a conta para a foto recebida");
      const { pagina } = await prepararConta(cenario, 0);
      try {
        await fotoRecebida(cenario, pagina, opcoes.fotos);
      } finally {
        await pagina.encerrar();
      }
    }
    if (medir("digitacao")) {
      console.log("\npreparando a conta para a digitação");
      const { pagina } = await prepararConta(cenario, 0);
      try {
        await digitacao(pagina, opcoes.rodadas);
      } finally {
        await pagina.encerrar();
      }
    }
    if (medir("historico")) await historico(cenario, { conversas: 500, mensagens: 20_000 }, opcoes.importacoes);
    if (medir("notificacao")) {
      console.log("\npreparando a conta para as notificações");
      const { pagina } = await prepararConta(cenario, 0);
      try {
        await notificacao(cenario, pagina, opcoes.mensagens);
      } finally {
        await pagina.encerrar();
      }
    }
    if (medir("busca")) {
      console.log("\npreparando a conta para a busca de mensagens");
      const { pagina } = await prepararConta(cenario, 0);
      try {
        await busca(cenario, pagina, Math.max(opcoes.rodadas, 16));
      } finally {
        await pagina.encerrar();
      }
    }
    if (medir("atualizacao")) await atualizacao(opcoes.rodadas);
    // Ten minutes and more: only when asked for by name.
    if (opcoes.so?.split(",").includes("soak")) await soak(cenario, opcoes);
  } finally {
    await cenario.desmontar();
  }
}

await principal();
