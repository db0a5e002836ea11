// A large made-up history for benchmarks of the desktop's import: conversations the server never had, direct ones
// with made-up people and groups mixing them with the account's contacts, and text messages spread over the past
// year. It is built in a scratch state, so the server's own data is untouched; only message ids are taken from the
// server's sequence, so no later message repeats one the desktop imported.
import { novaConversa } from "./conversas.js";
import { erro } from "./erros.js";
import { Estado, iso } from "./estado.js";
import { novaMensagem } from "./mensagens.js";
import { Nucleo } from "./nucleo.js";
import type { Papel, Usuario } from "./tipos.js";

export interface Geracao {
  conversas: number;
  mensagens: number;
}

const MAX_CONVERSAS = 10_000;
const MAX_MENSAGENS = 200_000;

const NOMES = ["Ana", "Bruno", "Caio", "Daniela", "Eduardo", "Flávia", "Gabriel", "Heloísa", "Igor", "Joana", "Lucas", "Mariana"];
const SOBRENOMES = ["Almeida", "Barbosa", "Cardoso", "Duarte", "Esteves", "Freitas", "Gomes", "Moreira", "Nunes", "Teixeira"];
const FRASES = [
  "Bom dia!", "Chegou bem?", "Te mando o arquivo mais tarde", "Combinado, até amanhã", "Kkkk verdade",
  "Onde a gente se encontra?", "Saindo agora", "Valeu pela ajuda!", "Que notícia boa 🎉", "Me liga quando puder",
  "Já comprei os ingressos", "Amanhã não vai dar, pode ser sexta?",
];

function inteiroAte(v: unknown, campo: string, min: number, max: number): number {
  if (typeof v !== "number" || !Number.isInteger(v) || v < min || v > max) {
    throw erro.validacao(`gerar.${campo}: inteiro de ${min} a ${max}`, { field: `gerar.${campo}` });
  }
  return v;
}

export function lerGeracao(v: unknown): Geracao {
  if (v === null || typeof v !== "object") throw erro.validacao("gerar: {conversas, mensagens}", { field: "gerar" });
  const g = v as Record<string, unknown>;
  return {
    conversas: inteiroAte(g.conversas, "conversas", 1, MAX_CONVERSAS),
    mensagens: inteiroAte(g.mensagens, "mensagens", 0, MAX_MENSAGENS),
  };
}

/** A scratch server holding only the made-up conversations of `userId`, ready for the archive's renderer. */
export function historicoGerado(n: Nucleo, userId: string, g: Geracao): Nucleo {
  const rascunho = new Nucleo(n.config);
  rascunho.origem = n.origem;
  const e = new Estado();
  rascunho.estado = e;
  for (const u of n.estado.usuarios.values()) e.usuarios.set(u.id, u);
  const contatos = [...n.estado.usuarios.keys()].filter((id) => id !== userId);

  const agora = Date.now();
  const inicio = agora - 365 * 86400_000;
  const conversas = Array.from({ length: g.conversas }, (_, i) => {
    const pessoa = pessoaGerada(n, i);
    e.usuarios.set(pessoa.id, pessoa);
    // One in five is a group: the made-up person, two contacts of the account when it has them, and the user.
    const grupo = i % 5 === 4;
    const membros: { userId: string; role: Papel }[] = [{ userId, role: grupo ? "OWNER" : "MEMBER" }, { userId: pessoa.id, role: "MEMBER" }];
    if (grupo) for (const id of [contatos[i % contatos.length], contatos[(i * 7 + 3) % contatos.length]]) {
      if (id !== undefined && !membros.some((m) => m.userId === id)) membros.push({ userId: id, role: "MEMBER" });
    }
    return novaConversa(rascunho, grupo ? "GROUP" : "DIRECT", membros, {
      title: grupo ? `Grupo ${i + 1}` : null,
      createdAt: iso(inicio),
      updatedAt: iso(inicio),
    });
  });

  e.proximoIdMensagem = n.estado.proximoIdMensagem;
  n.estado.proximoIdMensagem += g.mensagens;
  // Every conversation gets a line first; the rest lean towards the first conversations, as on a real phone where a
  // few conversations hold most of the history. A fixed generator gives every run the same spread.
  let semente = 12345;
  const sorteio = () => {
    semente = (semente * 1664525 + 1013904223) >>> 0;
    return semente / 2 ** 32;
  };
  const passo = (agora - 30 * 86400_000 - inicio) / Math.max(1, g.mensagens);
  for (let k = 0; k < g.mensagens; k++) {
    const x = sorteio();
    const i = k < conversas.length ? k : Math.floor(x * x * conversas.length);
    const c = conversas[i];
    const de = c.members[k % c.members.length].userId;
    // Public ids from the number: drawing 20 000 random ones costs more than the rest of a message.
    const id = e.novoIdMensagem();
    const m = novaMensagem(rascunho, {
      id, publicId: `msg_historico_${id}`, conversationId: c.id, senderId: de, type: "TEXT", content: FRASES[k % FRASES.length], createdAt: iso(inicio + k * passo),
    });
    m.soNoCelular = true;
    e.guardarMensagem(m);
    c.updatedAt = m.createdAt;
  }
  for (const c of conversas) {
    const ultima = e.mensagensDe(c.id).at(-1);
    if (ultima) e.estadoDe(c, userId).lastReadMessageId = ultima.id;
  }
  return rascunho;
}

function pessoaGerada(n: Nucleo, i: number): Usuario {
  const nome = `${NOMES[i % NOMES.length]} ${SOBRENOMES[Math.floor(i / NOMES.length) % SOBRENOMES.length]}`;
  const id = `u-historico-${i + 1}`;
  return {
    id, name: nome, username: `historico${i + 1}`, avatarUrl: `${n.origem}/estatico/avatares/${id}.svg`,
    phone: null, email: null, bio: null, lastSeenAt: iso(Date.now() - 30 * 86400_000), accountType: "PERSONAL",
  };
}
