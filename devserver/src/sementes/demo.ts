// The demo account: Marina and a dozen people, two groups, a channel and a bookshop, a few hundred
// messages of every kind, and a phone that approves the first pairing, answers now and then and reads
// what Marina sends.
import { marcarEntregue, marcarLida } from "../conversas.js";
import { iso } from "../estado.js";
import type { Nucleo } from "../nucleo.js";
import type { Conversa, Mensagem } from "../tipos.js";
import { pacotesPadrao } from "./basica.js";
import { conversasAntigas } from "./demoAntigas.js";
import { conversa, mensagem, pessoa } from "./ferramentas.js";

const EU = "u-marina";

const PESSOAS: [string, string, string][] = [
  ["u-rafael", "Rafael Oliveira", "+5548991234501"],
  ["u-juliana", "Juliana Santos", "+5511981234502"],
  ["u-pedro", "Pedro Henrique", "+5521981234503"],
  ["u-camila", "Camila Ferreira", "+5531981234504"],
  ["u-thiago", "Thiago Martins", "+5541981234505"],
  ["u-beatriz", "Beatriz Ribeiro", "+5551981234506"],
  ["u-gustavo", "Gustavo Pereira", "+5561981234507"],
  ["u-larissa", "Larissa Carvalho", "+5571981234508"],
  ["u-felipe", "Felipe Araújo", "+5581981234509"],
  ["u-mae", "Helena Costa", "+5548981234510"],
  ["u-vo", "Antônio Costa", "+5548981234511"],
  ["u-fernanda", "Fernanda Lopes", "+5585981234512"],
];

const FALAS_DELES = [
  "Oi! Tudo bem por aí?", "Bora marcar aquele café essa semana?", "Viu o jogo ontem? 😱", "Chego em 10 minutos",
  "Kkkkk não acredito", "Me manda o endereço, por favor", "Valeu demais!", "Hoje tá puxado no trabalho 😅",
  "Vamos sim! Que horas?", "Acabei de sair do mercado", "Você vai na festa sábado?", "Tô com saudade!",
  "Olha isso que eu achei", "Depois te ligo, tá?", "Perfeito, combinado então", "Nossa, que calor hoje 🌞",
  "Conseguiu resolver aquilo?", "Manda foto!", "Amanhã eu te devolvo o livro", "Boa noite! 🌙",
];
const FALAS_MINHAS = [
  "Tudo ótimo, e com você?", "Bora! Quinta depois das 18h?", "Vi sim, que final!", "Beleza, te espero aqui",
  "Hahaha demais", "Já te mando", "Imagina 😊", "Aqui também, nem almocei ainda", "Pode ser às 19h?",
  "Trouxe pão de queijo?", "Vou sim, levo o bolo", "Também! Vamos nos ver logo", "Que lindo!", "Combinado 👍",
  "Fechado", "Aqui tá chovendo 🌧️", "Resolvi sim, obrigada pela ajuda", "Daqui a pouco mando", "Sem pressa",
  "Boa noite, dorme bem",
];
const CHATTER = [
  "E aí, novidades?", "Acabei de lembrar de você 😄", "Tá livre no fim de semana?", "Olha só que dia bonito!",
  "Você viu a mensagem no grupo?", "Vou passar aí mais tarde", "Me lembra de te contar uma coisa",
];

/** Small deterministic generator, so the demo looks the same on every start. */
function sorteio(semente: number) {
  let s = semente >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

export function sementeDemo(n: Nucleo): void {
  n.estado.contaPrincipal = EU;
  n.estado.pacotes = pacotesPadrao(n);
  pessoa(n, { id: EU, name: "Marina Costa", username: "marina.costa", phone: "+5548999990000", email: "marina@exemplo.com.br", bio: "Floripa 🌊 | designer" });
  for (const [id, nome, fone] of PESSOAS) {
    pessoa(n, { id, name: nome, username: id.slice(2), phone: fone, bio: "Disponível", lastSeenAt: iso(Date.now() - 40 * 60_000) });
  }
  pessoa(n, {
    id: "u-livraria", name: "Livraria Ponto Final", username: "pontofinal", accountType: "BUSINESS", businessVerified: true,
    bio: "Livros novos e usados desde 1998",
    business: {
      category: "Livraria", description: "Livros novos, usados e encomendas", hours: "Seg a sáb, 9h às 19h",
      address: "Rua Felipe Schmidt, 210", city: "Florianópolis", state: "SC", phone: "+554833221100", website: "https://pontofinal.exemplo.com.br",
    },
  });
  for (const id of ["u-rafael", "u-juliana", "u-mae"]) n.estado.presencaSimulada.set(id, true);

  const r = sorteio(7);
  const agora = Date.now();
  const dia = 86400_000;
  const escolher = <T,>(l: T[]) => l[Math.floor(r() * l.length)];

  // Phone-only history: older lines that only the phone still has, brought by the history transfer.
  const diretas: Conversa[] = [];
  PESSOAS.forEach(([id], i) => {
    if (id === "u-vo") return;
    const c = conversa(n, "DIRECT", [[EU, "MEMBER"], [id, "MEMBER"]]);
    diretas.push(c);
    const quantas = 18 + Math.floor(r() * 16);
    let t = agora - (12 - i * 0.7) * dia;
    for (let k = 0; k < quantas; k++) {
      t += (0.2 + r()) * (8 * 3600_000 / quantas) * (k % 5 === 4 ? 6 : 1);
      if (t > agora - 5 * 60_000) break;
      const minha = k % 2 === 1;
      mensagem(n, minha ? EU : id, c, { content: minha ? escolher(FALAS_MINHAS) : escolher(FALAS_DELES), createdAt: iso(t), soNoCelular: k < 4 }, true);
    }
    const e = n.estado.estadoDe(c, EU);
    const lista = n.estado.mensagensDe(c.id);
    const ultima = lista[lista.length - 1];
    // Most conversations are read; a few keep unread messages.
    if (i % 4 !== 0) e.lastReadMessageId = ultima.id;
    else e.lastReadMessageId = lista[Math.max(0, lista.length - 3)].id;
    const dele = n.estado.estadoDe(c, id);
    dele.deliveredUpToId = ultima.id;
    dele.lastReadMessageId = i % 3 === 0 ? lista[Math.max(0, lista.length - 2)].id : ultima.id;
  });

  const [rafael, juliana, pedro, camila, thiago, beatriz] = diretas;
  const ontem = agora - dia;
  mensagem(n, "u-rafael", rafael, { content: "Fotos da praia 🏖️", createdAt: iso(ontem + 1000), attachments: [
    { type: "IMAGE", fileName: "praia-1.png", width: 800, height: 600 },
    { type: "IMAGE", fileName: "praia-2.png", width: 600, height: 800 },
    { type: "IMAGE", fileName: "praia-3.png", width: 800, height: 600 },
  ] }, true);
  mensagem(n, "u-rafael", rafael, { type: "VIDEO", content: "O pôr do sol de ontem", createdAt: iso(ontem + 2000), attachments: [
    { type: "VIDEO", fileName: "por-do-sol.webm" },
  ] }, true);
  const foto = mensagem(n, "u-juliana", juliana, { createdAt: iso(ontem + 3000), attachments: [{ type: "IMAGE", fileName: "bolo.png" }] }, true);
  mensagem(n, EU, juliana, { content: "Ficou lindo esse bolo! 😍", replyToMessageId: foto.id, createdAt: iso(ontem + 4000) }, true);
  mensagem(n, "u-juliana", juliana, { type: "IMAGE", viewOnce: true, createdAt: iso(agora - 3600_000), attachments: [{ type: "IMAGE", fileName: "surpresa.png" }] }, true);
  mensagem(n, "u-pedro", pedro, { type: "DOCUMENT", content: "Segue o contrato revisado", createdAt: iso(ontem + 5000), attachments: [
    { type: "DOCUMENT", fileName: "Contrato de aluguel.pdf", mimeType: "application/pdf" },
  ] }, true);
  mensagem(n, "u-pedro", pedro, { type: "DOCUMENT", createdAt: iso(ontem + 6000), attachments: [
    { type: "DOCUMENT", fileName: "Planilha de gastos.pdf", mimeType: "application/pdf" },
  ] }, true);
  mensagem(n, "u-camila", camila, { type: "LOCATION", content: JSON.stringify({ latitude: -27.5954, longitude: -48.548, name: "Mercado Público", address: "Rua Jerônimo Coelho, 60 - Centro, Florianópolis" }), createdAt: iso(agora - 7200_000) }, true);
  mensagem(n, "u-camila", camila, { type: "LOCATION", content: JSON.stringify({ latitude: -27.6, longitude: -48.55 }), createdAt: iso(agora - 600_000), live: { latitude: -27.6, longitude: -48.55, until: iso(agora + 3600_000), stoppedAt: null } }, true);
  mensagem(n, "u-thiago", thiago, { type: "CONTACT", content: JSON.stringify({ name: "Dra. Paula Menezes", phone: "+5548988887777" }), createdAt: iso(agora - 5 * 3600_000) }, true);
  mensagem(n, "u-thiago", thiago, { content: "Olha essa matéria: https://www.exemplo.com.br/floripa-verao", createdAt: iso(agora - 4 * 3600_000), meta: { link: {
    url: "https://www.exemplo.com.br/floripa-verao", siteName: "Exemplo Notícias", title: "Verão em Floripa deve bater recorde de turistas", description: "Prefeitura espera mais de 2 milhões de visitantes na temporada.",
  } } }, true);
  const editada = mensagem(n, "u-beatriz", beatriz, { content: "Amanhã às 15h no café da esquina", createdAt: iso(agora - 3 * 3600_000) }, true);
  editada.editedAt = iso(agora - 3 * 3600_000 + 60_000);
  editada.content = "Amanhã às 16h no café da esquina";
  const apagada = mensagem(n, "u-beatriz", beatriz, { content: "ops, mensagem errada", createdAt: iso(agora - 3 * 3600_000 + 120_000) }, true);
  apagada.deletedAt = iso(agora - 3 * 3600_000 + 130_000);
  apagada.content = null;
  mensagem(n, "u-beatriz", beatriz, { content: "Essa aqui o servidor já não guarda", createdAt: iso(agora - 3 * 3600_000 + 200_000), purged: true }, true);
  mensagem(n, "u-beatriz", beatriz, { type: "STICKER", content: JSON.stringify({ packId: "pk_basico", stickerId: "festa" }), createdAt: iso(agora - 2 * 3600_000) }, true);
  const chamada = (c: Conversa, ator: string, tipo: string, motivo: string, dur?: number, t = agora - 8 * 3600_000) =>
    mensagem(n, ator, c, { type: "SYSTEM", content: JSON.stringify({ event: "CALL", actorId: ator, actorName: n.estado.usuarios.get(ator)?.name, targetIds: [], targetNames: [], value: JSON.stringify({ type: tipo, reason: motivo, durationSeconds: dur }) }), createdAt: iso(t) }, true);
  chamada(pedro, "u-pedro", "VOICE", "MISSED");
  chamada(rafael, EU, "VIDEO", "COMPLETED", 754, ontem + 7000);

  // The bookshop: template with buttons.
  const loja = conversa(n, "DIRECT", [[EU, "MEMBER"], ["u-livraria", "MEMBER"]]);
  mensagem(n, "u-livraria", loja, { content: "Olá, Marina! Seu pedido #4821 (\"O Tempo e o Vento\") chegou. Como prefere receber?", createdAt: iso(agora - 2 * 3600_000), meta: {
    template: { name: "pedido_chegou" },
    buttons: [{ id: "retirar", title: "Retirar na loja" }, { id: "entregar", title: "Entregar em casa" }, { id: "atendente", title: "Falar com atendente" }],
  } }, true);

  // Family group.
  const familia = conversa(n, "GROUP", [[EU, "ADMIN"], ["u-mae", "OWNER"], ["u-vo", "MEMBER"], ["u-felipe", "MEMBER"], ["u-fernanda", "MEMBER"]], {
    title: "Família Costa 🏡", description: "Grupo da família. Sem correntes, por favor 😅", createdAt: iso(agora - 300 * dia),
    avatarUrl: null,
  });
  mensagem(n, "u-mae", familia, { type: "SYSTEM", content: JSON.stringify({ event: "GROUP_CREATED", actorId: "u-mae", actorName: "Helena Costa", targetIds: [], targetNames: [], value: "Família Costa 🏡" }), createdAt: iso(agora - 10 * dia) }, true);
  const familiaFalas: [string, string][] = [
    ["u-mae", "Bom dia, família! ☕"], ["u-vo", "Bom dia a todos"], ["u-felipe", "Bom diaaa"], [EU, "Bom dia! 😘"],
    ["u-fernanda", "Domingo tem almoço na casa da vó?"], ["u-mae", "Tem sim! Levem sobremesa"], [EU, "Eu levo pudim 🍮"],
    ["u-vo", "Pudim da Marina é o melhor"], ["u-felipe", "Eu levo o refri"], ["u-fernanda", "Fechado!"],
  ];
  let tf = agora - 6 * dia;
  for (let volta = 0; volta < 4; volta++) {
    for (const [de, texto] of familiaFalas) {
      tf += 7 * 60_000 + r() * 40 * 60_000;
      mensagem(n, de, familia, { content: texto, createdAt: iso(tf) }, true);
    }
    tf += dia;
  }
  mensagem(n, "u-mae", familia, { type: "POLL", content: JSON.stringify({ question: "Que horas o almoço de domingo?", options: [{ id: "o1", text: "12h" }, { id: "o2", text: "13h" }, { id: "o3", text: "14h" }] }), createdAt: iso(agora - 5 * 3600_000),
    poll: { voters: 4, votes: [{ optionId: "o1", count: 1, userIds: ["u-vo"] }, { optionId: "o2", count: 3, userIds: ["u-mae", "u-felipe", "u-fernanda"] }] } }, true);
  const fotoVo = mensagem(n, "u-vo", familia, { content: "Olhem a horta como está", createdAt: iso(agora - 4 * 3600_000), attachments: [{ type: "IMAGE", fileName: "horta.png" }] }, true);
  fotoVo.reactions = [{ reaction: "❤️", count: 3, userIds: ["u-mae", "u-felipe", EU] }, { reaction: "👏", count: 1, userIds: ["u-fernanda"] }];
  mensagem(n, "u-felipe", familia, { content: "Encaminhando o recado da tia", forwardedFromMessageId: fotoVo.id - 1, createdAt: iso(agora - 3 * 3600_000) }, true);
  n.estado.estadoDe(familia, EU).lastReadMessageId = n.estado.mensagensDe(familia.id).at(-3)!.id;

  // Hiking group with slow mode.
  const trilha = conversa(n, "GROUP", [["u-gustavo", "OWNER"], [EU, "MEMBER"], ["u-rafael", "MEMBER"], ["u-larissa", "MEMBER"], ["u-thiago", "ADMIN"], ["u-camila", "MEMBER"]], {
    title: "Trilha de Sábado 🥾", description: "Trilhas na ilha todo sábado. Saída 7h.",
    options: { messageTtlSeconds: null, slowModeSeconds: 30, onlyAdminsPost: false, onlyAdminsEdit: true },
    reactions: { mode: "SOME", emojis: ["👍", "❤️", "😂", "🔥"] },
  });
  mensagem(n, "u-thiago", trilha, { type: "SYSTEM", content: JSON.stringify({ event: "SETTINGS_CHANGED", actorId: "u-thiago", actorName: "Thiago Martins", targetIds: [], targetNames: [], value: "slowModeSeconds:30" }), createdAt: iso(agora - 4 * dia) }, true);
  mensagem(n, "u-gustavo", trilha, { type: "SYSTEM", content: JSON.stringify({ event: "MEMBER_ADDED", actorId: "u-gustavo", actorName: "Gustavo Pereira", targetIds: ["u-camila"], targetNames: ["Camila Ferreira"] }), createdAt: iso(agora - 3 * dia) }, true);
  const trilhaFalas: [string, string][] = [
    ["u-gustavo", "Sábado: Lagoinha do Leste! Quem vai?"], ["u-larissa", "Eu! 🙋‍♀️"], ["u-rafael", "Tô dentro"],
    [EU, "Vou também"], ["u-thiago", "Lembrem de levar água e protetor"], ["u-camila", "Posso levar minha prima?"],
    ["u-gustavo", "Claro!"], ["u-larissa", "Alguém tem lanterna sobrando?"], ["u-rafael", "Eu tenho duas"],
  ];
  let tt = agora - 2 * dia;
  for (const [de, texto] of trilhaFalas) {
    tt += 15 * 60_000;
    mensagem(n, de, trilha, { content: texto, createdAt: iso(tt) }, true);
  }
  mensagem(n, "u-gustavo", trilha, { type: "LOCATION", content: JSON.stringify({ latitude: -27.7747, longitude: -48.4872, name: "Início da trilha da Lagoinha do Leste", address: "Pântano do Sul, Florianópolis" }), createdAt: iso(tt + 60_000) }, true);
  n.estado.estadoDe(trilha, EU).lastReadMessageId = n.estado.mensagensDe(trilha.id).at(-1)!.id;

  // A channel.
  const canal = conversa(n, "CHANNEL", [["u-larissa", "OWNER"], [EU, "MEMBER"], ["u-juliana", "MEMBER"], ["u-pedro", "MEMBER"], ["u-fernanda", "MEMBER"]], {
    title: "Receitas da Vó Nena 🍲", description: "Uma receita por dia, do caderno da vó.",
  });
  mensagem(n, "u-larissa", canal, { type: "SYSTEM", content: JSON.stringify({ event: "CHANNEL_CREATED", actorId: "u-larissa", actorName: "Larissa Carvalho", targetIds: [], targetNames: [], value: "Receitas da Vó Nena 🍲" }), createdAt: iso(agora - 9 * dia) }, true);
  const receitas = ["*Bolo de fubá cremoso*\n4 ovos, 1 xícara de fubá, 2 de açúcar, 1 litro de leite. Forno médio por 50 min.",
    "*Pão de queijo da vó*\n500 g de polvilho, 2 ovos, 1 xícara de leite, queijo minas à vontade.",
    "*Pirão de peixe*\nO segredo é o caldo bem temperado e a farinha aos poucos.",
    "*Pudim de leite*\nCalda no ponto de caramelo claro, banho-maria por 1h30.",
    "*Feijoada de domingo*\nDeixe o feijão de molho na véspera. Paciência é o tempero principal."];
  receitas.forEach((texto, i) => {
    const m = mensagem(n, "u-larissa", canal, { content: texto, createdAt: iso(agora - (5 - i) * dia), authorSignature: "Larissa" }, true);
    for (const u of ["u-juliana", "u-pedro", "u-fernanda", "u-mae", "u-vo"].slice(0, 2 + i % 4)) m.viewers.add(u);
  });
  n.estado.estadoDe(canal, EU).lastReadMessageId = n.estado.mensagensDe(canal.id).at(-1)!.id;
  mensagem(n, "u-larissa", canal, { content: "Foto do bolo de hoje!", createdAt: iso(agora - 3600_000), authorSignature: "Larissa", attachments: [{ type: "IMAGE", fileName: "bolo-de-fuba.png" }] }, true);

  conversasAntigas(n, EU, agora);

  // Messages of the past get ids in time order; the shuffle of creation above is only for readability.
  renumerar(n);
  n.estado.pastas.set(EU, [
    { id: "pasta_familia", name: "Família", emoji: "🏡", included: [familia.id], excluded: [], includeTypes: [], excludeArchived: false, excludeMuted: false, unreadOnly: false },
    { id: "pasta_trabalho", name: "Trabalho", emoji: "💼", included: [pedro.id], excluded: [], includeTypes: ["BUSINESS"], excludeArchived: true, excludeMuted: false, unreadOnly: false },
  ]);
  n.estado.estadoDe(familia, EU).isPinned = true;
  n.estado.estadoDe(canal, EU).isMuted = true;
}

/** Gives every seeded message an id in creation-time order, so pages and receipts read naturally. */
function renumerar(n: Nucleo): void {
  const todas = [...n.estado.mensagens.values()].sort((a, b) => (a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : a.id - b.id));
  const mapa = new Map<number, number>();
  todas.forEach((m, i) => mapa.set(m.id, 1001 + i));
  const e = n.estado;
  e.mensagens.clear();
  e.porConversa.clear();
  e.porPublicId.clear();
  e.porCliente.clear();
  for (const m of todas) {
    m.id = mapa.get(m.id)!;
    if (m.replyToMessageId !== null) m.replyToMessageId = mapa.get(m.replyToMessageId) ?? null;
    if (m.forwardedFromMessageId !== null) m.forwardedFromMessageId = mapa.get(m.forwardedFromMessageId) ?? null;
    e.guardarMensagem(m);
    e.tocar(m);
  }
  for (const c of e.conversas.values()) {
    for (const est of c.estados.values()) {
      if (est.lastReadMessageId !== null) est.lastReadMessageId = mapa.get(est.lastReadMessageId) ?? null;
      if (est.deliveredUpToId !== null) est.deliveredUpToId = mapa.get(est.deliveredUpToId) ?? null;
    }
    const ultima = e.mensagensDe(c.id).at(-1);
    if (ultima) c.updatedAt = ultima.createdAt;
    e.tocar(c);
  }
  e.proximoIdMensagem = 1001 + todas.length;
}

/** Live locations that are still running move a few metres and everyone in the conversation hears it. */
function andarAoVivo(n: Nucleo) {
  const e = n.estado;
  const agora = iso();
  for (const m of e.mensagens.values()) {
    const vivo = m.live;
    if (!vivo || vivo.stoppedAt || vivo.until <= agora || m.deletedAt) continue;
    vivo.latitude = Math.round((vivo.latitude + 0.0004) * 1e6) / 1e6;
    vivo.longitude = Math.round((vivo.longitude - 0.0003) * 1e6) / 1e6;
    const c = e.conversas.get(m.conversationId);
    if (!c) continue;
    e.tocar(m);
    for (const x of c.members) n.emitir(x.userId, "location:live", { conversationId: c.id, messageId: m.id, live: { ...vivo } });
  }
}

/** The demo phone and friends: occasional messages with typing first, and reading what Marina sends. */
export function iniciarCelularDemo(n: Nucleo): () => void {
  const r = sorteio(Date.now());
  let proxima = Date.now() + Math.min(20_000, n.config.celular.conversaAutomaticaMs ?? 20_000);
  let proximoPasso = Date.now() + 15_000;
  const tique = setInterval(() => {
    try {
      passo();
    } catch (e) {
      console.error("[devserver] celular de demonstração:", e);
    }
  }, 1000);
  tique.unref();
  return () => clearInterval(tique);

  function passo() {
    const e = n.estado;
    if (!e.usuarios.has(EU)) return;
    if (Date.now() >= proximoPasso) {
      proximoPasso = Date.now() + 15_000;
      andarAoVivo(n);
    }
    for (const c of e.conversas.values()) {
      if (c.type !== "DIRECT" || c.soNoCelular || !e.membro(c, EU)) continue;
      const par = c.members.find((m) => m.userId !== EU)!.userId;
      const minha = e.mensagensDe(c.id).filter((m: Mensagem) => m.senderId === EU).at(-1);
      if (!minha) continue;
      const idade = Date.now() - Date.parse(minha.createdAt);
      const est = e.estadoDe(c, par);
      if (idade > 1500 && (est.deliveredUpToId ?? 0) < minha.id) marcarEntregue(n, par, { conversationId: c.id, messageId: minha.id });
      // People with the app open read within seconds; the others a minute later.
      const leitura = e.presencaSimulada.get(par) ? 5000 : 60_000;
      if (idade > leitura && (est.lastReadMessageId ?? 0) < minha.id) marcarLida(n, par, c.id, minha.id);
    }
    const intervalo = n.config.celular.conversaAutomaticaMs;
    if (intervalo === null || Date.now() < proxima) return;
    proxima = Date.now() + intervalo * (0.6 + r() * 0.8);
    const diretas = [...e.conversas.values()].filter((c) => c.type === "DIRECT" && !c.soNoCelular && e.membro(c, EU) && !c.members.some((m) => m.userId === "u-livraria"));
    if (diretas.length === 0) return;
    const c = diretas[Math.floor(r() * diretas.length)];
    const de = c.members.find((m) => m.userId !== EU)!.userId;
    const nome = e.usuarios.get(de)?.name ?? "";
    n.emitir(EU, "typing:start", { conversationId: c.id, userId: de, name: nome });
    n.depois(2500, () => {
      if (n.estado !== e) return;
      n.emitir(EU, "typing:stop", { conversationId: c.id, userId: de });
      mensagem(n, de, c, { content: CHATTER[Math.floor(r() * CHATTER.length)] });
    });
  }
}
