// A message from someone else while the window is hidden: from the `/dev/` request that sends it to the Notify call
// reaching the session bus's notification service (a stand-in of the tests', which notes the wall-clock time of each
// call). Beside it, in the same account and run, the live figure it is held to: the same kind of message with the
// window shown, from the request to the frame after its list row shows the text.
import { execFile } from "node:child_process";
import { promisify } from "node:util";

import { dormir, janelasVisiveis } from "../../e2e/apoio/app";
import { type Cenario, semente } from "../../e2e/apoio/cenario";
import { ServidorDeNotificacoes } from "../../e2e/apoio/notificacoes";
import type { Pagina } from "../../e2e/apoio/pagina";
import { agora, compararRelogios, ms, quantil, vigiarPrevia } from "./comum.mts";

const executar = promisify(execFile);

async function aoVivo(cenario: Cenario, pagina: Pagina, n: number): Promise<number[]> {
  const atrasos: number[] = [];
  for (let i = 0; i < n; i++) {
    const texto = `Ao vivo ${i + 1}`;
    await pagina.executar(vigiarPrevia, [semente.direta, texto]);
    const inicio = agora();
    await cenario.servidor.enviarComo(semente.bruno, semente.direta, texto);
    const linha = await pagina
      .esperar<number>(`a linha com "${texto}"`, "return window.__mostrada;", 10_000)
      .catch(() => null);
    if (linha !== null) atrasos.push(linha - inicio);
    await dormir(100);
  }
  return atrasos;
}

async function escondida(cenario: Cenario, servidor: ServidorDeNotificacoes, n: number): Promise<number[]> {
  const atrasos: number[] = [];
  for (let i = 0; i < n; i++) {
    const texto = `Com a janela escondida ${i + 1}`;
    const inicio = agora();
    await cenario.servidor.enviarComo(semente.bruno, semente.direta, texto);
    const notificacao = await servidor.esperar((r) => r.corpo === texto, 10_000);
    if (notificacao) atrasos.push(notificacao.em - inicio);
    await dormir(100);
  }
  return atrasos;
}

export async function notificacao(cenario: Cenario, pagina: Pagina, n: number) {
  console.log(`\nnotificação com a janela escondida: ${n} mensagens, uma por vez, e a linha ao vivo ao lado`);
  const servidor = await ServidorDeNotificacoes.iniciar();
  try {
    const relogios = await compararRelogios(pagina);
    console.log(
      `  relógio da página menos o do medidor: ${ms(relogios.diferenca)} (ida e volta ${ms(relogios.idaEVolta)})`,
    );
    const vivo = await aoVivo(cenario, pagina, n);
    for (const janela of await janelasVisiveis()) await executar("xdotool", ["windowunmap", "--sync", janela]);
    await pagina.esperar("a página fora de vista", `return document.hasFocus() ? null : true;`);
    const notificadas = await escondida(cenario, servidor, n);
    const perdidas = [n - vivo.length, n - notificadas.length];
    if (perdidas.some((p) => p > 0))
      console.log(`  não chegaram em 10 s: ${perdidas[0]} linhas, ${perdidas[1]} notificações`);
    const [p50, p95] = [quantil(notificadas, 0.5), quantil(notificadas, 0.95)];
    const [v50, v95] = [quantil(vivo, 0.5), quantil(vivo, 0.95)];
    console.log(`  da mensagem mandada ao Notify no barramento: p50 ${ms(p50)}, p95 ${ms(p95)}`);
    console.log(`  ao vivo, da mensagem mandada à linha na tela: p50 ${ms(v50)}, p95 ${ms(v95)}`);
    console.log(`  razão p50 ${(p50 / v50).toFixed(2)} (meta ≤ 1.5)`);
  } finally {
    await servidor.encerrar();
  }
}
