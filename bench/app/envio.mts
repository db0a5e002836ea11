// Sending in a long conversation: a group of 500 messages from the server, then a group of 500 members, each open
// and scrolled to its end, and N texts sent with Enter in each, timed from the keydown to the bubble's "sent" mark.
// Beside them, in the same run: the key's own painted frame (from the keydown to the frame after its bubble shows),
// the server's acknowledgement of the same kind of send on a bare Socket.IO client of the account, one after each
// send, and one frame of the page at rest (the gap between two animation frames).
import { dormir } from "../../e2e/apoio/app";
import { type Cenario, semente } from "../../e2e/apoio/cenario";
import type { Pagina } from "../../e2e/apoio/pagina";
import { anotarComandos, esperarSossego, resumoDosComandos, tirarComandos } from "./comandos.mts";
import { clienteNu, ms, quantil } from "./comum.mts";
import { abrirGrupo, conversaDoServidor, digitar, type Envio, enviarEMedir, type Grupo } from "./conversa.mts";

const MENSAGENS = 500;
const MEMBROS = 500;

/** A group of the account, Bruno and `n - 2` more people, with one message from Bruno. */
async function grupoDeMembros(cenario: Cenario, pagina: Pagina, n: number): Promise<Grupo> {
  const outros: string[] = [];
  for (let i = 0; i < n - 2; i++) {
    const id = `u_bench_membro_${i + 1}`;
    await cenario.servidor.dev("POST", "usuarios", { id, name: `Membro ${i + 1}` });
    outros.push(id);
  }
  const grupo = await cenario.servidor.dev<{ id: string }>("POST", "conversas", {
    type: "GROUP",
    title: `Turma de ${n} membros`,
    members: [
      { userId: semente.bruno, role: "OWNER" },
      { userId: semente.conta, role: "MEMBER" },
      ...outros.map((userId) => ({ userId, role: "MEMBER" })),
    ],
  });
  const ultima = `Boas-vindas às ${n} pessoas da turma`;
  await cenario.servidor.enviarComo(semente.bruno, grupo.id, ultima);
  await pagina.esperarLinhas(
    "o grupo de muitos membros na lista",
    (linhas) => linhas.some((l) => l.id === grupo.id && l.previa.includes(ultima)),
    60_000,
  );
  return { id: grupo.id, ultima };
}

// In the page: the gaps between consecutive animation frames over a second at rest.
const quadrosParados = `
  const feito = arguments[arguments.length - 1];
  const gaps = [];
  let antes = null;
  const volta = (t) => {
    if (antes !== null) gaps.push(t - antes);
    antes = t;
    if (gaps.length < 60) requestAnimationFrame(volta);
    else feito(gaps);
  };
  requestAnimationFrame(volta);
`;

interface Medidas {
  enviadas: number[];
  quadros: number[];
  acks: number[];
  parado: number;
}

async function medir(cenario: Cenario, pagina: Pagina, grupo: Grupo, vezes: number, rotulo: string): Promise<Medidas> {
  await abrirGrupo(pagina, grupo);
  await pagina.esperar("o compositor", `return document.querySelector('[data-teste="compositor"]') ? true : null;`);
  const piso = await clienteNu(cenario.servidor);
  await esperarSossego(pagina);
  const parado = quantil(await pagina.sessao.executarAssincrono<number[]>(quadrosParados), 0.5);
  const m: Medidas = { enviadas: [], quadros: [], acks: [], parado };
  for (let i = 0; i < vezes; i++) {
    const texto = `Envio medido ${rotulo} ${i + 1}`;
    await pagina.executar(digitar, [texto]);
    await dormir(50);
    await pagina.executar(enviarEMedir, [texto]);
    const e = await pagina.esperar<Envio>(
      "a marca de enviada e o quadro da tecla",
      "const e = window.__envio; return e.enviada !== null && e.quadro !== null ? e : null;",
      20_000,
    );
    m.enviadas.push((e.enviada as number) - e.inicio);
    m.quadros.push((e.quadro as number) - e.inicio);
    await dormir(100);
    m.acks.push(await piso.enviar(grupo.id, `Piso ${rotulo} ${i + 1}`));
    await dormir(100);
  }
  piso.fechar();
  return m;
}

function imprimir(titulo: string, m: Medidas, comandos: string) {
  const p = (valores: number[], q: number) => quantil(valores, q);
  const meta = p(m.quadros, 0.99) + p(m.acks, 0.99) + m.parado;
  console.log(`  ${titulo}:`);
  console.log(`    do Enter à marca de enviada: p50 ${ms(p(m.enviadas, 0.5))}, p99 ${ms(p(m.enviadas, 0.99))}`);
  console.log(
    `    o quadro da própria tecla (do Enter ao quadro depois da bolha): p50 ${ms(p(m.quadros, 0.5))}, p99 ${ms(p(m.quadros, 0.99))}`,
  );
  console.log(
    `    piso, a confirmação do servidor num cliente Socket.IO nu: p50 ${ms(p(m.acks, 0.5))}, p99 ${ms(p(m.acks, 0.99))}; um quadro parado ${ms(m.parado)}`,
  );
  console.log(
    `    meta p99 ≤ quadro da tecla + confirmação + um quadro = ${ms(meta)}: ${p(m.enviadas, 0.99) <= meta ? "cumprida" : "não cumprida"} (razão ${(p(m.enviadas, 0.99) / meta).toFixed(2)})`,
  );
  console.log(`    comandos do host: ${comandos}`);
}

export async function envio(cenario: Cenario, pagina: Pagina, vezes: number) {
  await pagina.focar();
  await pagina.executar(anotarComandos);
  const longa = await conversaDoServidor(cenario, pagina, MENSAGENS, `Turma de ${MENSAGENS} mensagens`);
  const cheia = await grupoDeMembros(cenario, pagina, MEMBROS);
  await tirarComandos(pagina);
  const naLonga = await medir(cenario, pagina, longa, vezes, "na longa");
  const comandosDaLonga = resumoDosComandos(await tirarComandos(pagina));
  const naCheia = await medir(cenario, pagina, cheia, vezes, "no grupo cheio");
  const comandosDaCheia = resumoDosComandos(await tirarComandos(pagina));
  console.log(`\nenviar com Enter, ${vezes} vezes em cada conversa`);
  imprimir(`numa conversa de ${MENSAGENS} mensagens`, naLonga, comandosDaLonga);
  imprimir(`num grupo de ${MEMBROS} membros`, naCheia, comandosDaCheia);
}
