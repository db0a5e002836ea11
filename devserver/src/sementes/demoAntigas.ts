// The demo's older conversations that only the phone still has: the server keeps them without announcing them,
// so Marina's list grows by these (photos included) when the phone's history reaches the computer.
import { iso } from "../estado.js";
import type { Nucleo } from "../nucleo.js";
import type { Conversa } from "../tipos.js";
import { conversa, mensagem, pessoa, type AnexoGerado } from "./ferramentas.js";

type Linha = [de: string, texto: string | null, foto?: AnexoGerado];

const DIA = 86400_000;

export function conversasAntigas(n: Nucleo, eu: string, agora: number): void {
  pessoa(n, { id: "u-sofia", name: "Sofia Almeida", username: "sofia.almeida", phone: "+5511981234513", bio: "Direção de arte", lastSeenAt: iso(agora - 20 * DIA) });

  escrever(n, eu, conversa(n, "DIRECT", [[eu, "MEMBER"], ["u-vo", "MEMBER"]]), agora - 40 * DIA, [
    ["u-vo", "Marina, olha o que achei no álbum antigo", { type: "IMAGE", fileName: "album-de-familia.png", width: 800, height: 600 }],
    [eu, "Que lindo, vô! Sou eu ali no colo?"],
    ["u-vo", "É você sim, com 2 aninhos 😊"],
    [eu, "Vou imprimir e pôr num quadro"],
    ["u-vo", "Manda um beijo pra sua mãe"],
  ]);
  escrever(n, eu, conversa(n, "DIRECT", [[eu, "MEMBER"], ["u-sofia", "MEMBER"]]), agora - 75 * DIA, [
    ["u-sofia", "Marina! Quanto tempo! Vi seu portfólio novo"],
    [eu, "Sofiaaa! Obrigada 😍"],
    ["u-sofia", "Achei a foto da nossa equipe na agência", { type: "IMAGE", fileName: "equipe-da-agencia.png", width: 800, height: 600 }],
    [eu, "Que saudade dessa turma!"],
    ["u-sofia", "Bora tomar um café qualquer dia desses"],
    [eu, "Bora sim! Te chamo"],
  ]);
  const viagem = conversa(n, "GROUP", [["u-gustavo", "OWNER"], [eu, "MEMBER"], ["u-camila", "MEMBER"], ["u-larissa", "MEMBER"]], {
    title: "Viagem a Bariloche ❄️", description: "Julho, finalmente!", createdAt: iso(agora - 130 * DIA),
  });
  escrever(n, eu, viagem, agora - 120 * DIA, [
    ["u-gustavo", "Passagens compradas! ✈️"],
    ["u-larissa", "Alguém tem casaco de neve sobrando?"],
    [eu, "Eu empresto o meu, tenho dois"],
    ["u-camila", "Já separei a lista de chocolates 🍫"],
    ["u-gustavo", "Primeira neve da viagem!", { type: "IMAGE", fileName: "neve-no-cerro.png", width: 600, height: 800 }],
    [eu, "Que saudade dessa viagem"],
  ]);
}

/** Phone-only lines an hour or two apart from `inicio`, all read. */
function escrever(n: Nucleo, eu: string, c: Conversa, inicio: number, linhas: Linha[]): void {
  c.soNoCelular = true;
  c.createdAt = iso(Math.min(inicio, Date.parse(c.createdAt)));
  let t = inicio;
  for (const [de, texto, foto] of linhas) {
    t += (1 + (texto?.length ?? 0) % 3) * 1800_000;
    mensagem(n, de, c, { content: texto, createdAt: iso(t), soNoCelular: true, attachments: foto ? [foto] : [] }, true);
  }
  const ultima = n.estado.mensagensDe(c.id).at(-1)!.id;
  n.estado.estadoDe(c, eu).lastReadMessageId = ultima;
  for (const m of c.members) if (m.userId !== eu) n.estado.estadoDe(c, m.userId).lastReadMessageId = ultima;
}
