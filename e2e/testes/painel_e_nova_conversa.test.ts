// The conversation info panel and the new-conversation dialog in the real window against the reference server:
// members in order, a business's details, the three switches reaching the server's copy, and a direct conversation
// found by name, opened and written in. Screenshots of both screens in both themes.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { PortalDeAparencia } from "../apoio/aparencia";
import { dormir } from "../apoio/app";
import { Cenario, entrarPeloQr, semente } from "../apoio/cenario";
import { abrirConversa, esperarMensagem } from "../apoio/conversa";
import { Pagina } from "../apoio/pagina";

interface EstadoDoServidor {
  usuarios: { id: string; name: string }[];
  conversas: {
    id: string;
    type: string;
    members: { userId: string }[];
    estados: Record<string, { isMuted: boolean; isPinned: boolean; isArchived: boolean }>;
  }[];
  mensagens: { conversationId: string; senderId: string; content: string }[];
}

interface Entrada {
  tipo: string;
  caminho?: string;
}

const PADARIA = "u-padaria";
const CLUBE = "grp_clube";

let cenario: Cenario;
let paginas: Pagina[] = [];
let portal: PortalDeAparencia | undefined;

beforeAll(async () => {
  cenario = await Cenario.montar();
});
afterAll(() => cenario?.desmontar());
beforeEach(async () => {
  await cenario.recomecar();
  await prepararServidor();
});
afterEach(async () => {
  await Promise.all(paginas.map((p) => p.encerrar()));
  paginas = [];
  await portal?.encerrar();
  portal = undefined;
});

const estado = () => cenario.servidor.dev<EstadoDoServidor>("GET", "estado");

/**
 * A book club whose members arrive in no particular order, and the seed's bakery with every business detail, so the
 * panel has something to sort and to show.
 */
async function prepararServidor(): Promise<void> {
  const { usuarios } = await estado();
  const id = (primeiro: string) => usuarios.find((u) => u.name.split(" ")[0] === primeiro)?.id as string;
  await cenario.servidor.dev("POST", "conversas", {
    id: CLUBE,
    type: "GROUP",
    title: "Clube do Livro",
    description: "Um livro por mês.\nEncontros no último sábado.",
    members: [
      { userId: semente.conta, role: "MEMBER" },
      { userId: id("Carla"), role: "MEMBER" },
      { userId: id("João"), role: "ADMIN" },
      { userId: id("Davi"), role: "OWNER" },
      { userId: id("Bruno"), role: "ADMIN" },
    ],
  });
  await cenario.servidor.dev("POST", "usuarios", {
    id: PADARIA,
    name: "Padaria Pão Quente",
    accountType: "BUSINESS",
    businessVerified: true,
    bio: "Pão saindo a toda hora.",
    business: {
      category: "Padaria",
      description: "Pães artesanais",
      hours: "Todos os dias, 6h às 20h",
      address: "Rua das Flores, 120",
      city: "São Paulo",
      state: "SP",
      phone: "+551133334444",
      website: "https://padaria.example",
    },
  });
}

async function entrar(): Promise<Pagina> {
  const pagina = await Pagina.abrir(cenario.servidor.origem);
  paginas.push(pagina);
  await entrarPeloQr(pagina, cenario.servidor);
  await pagina.esperarLinhas("o clube do livro", (l) => l.some((c) => c.id === CLUBE));
  return pagina;
}

/** Ctrl plus a key, pressed with the focus in the given field (the frame hears it on the window). */
const atalho = (p: Pagina, campo: string, tecla: string) => p.sessao.digitar(campo, `\uE009${tecla}\uE000`);

const lerPainel = (p: Pagina) =>
  p.executar<{ titulo: string; sub: string[]; membros: { id: string; nome: string; papel: string }[] } | null>(`
    const painel = document.querySelector('[data-teste="painel"]');
    if (!painel) return null;
    return {
      titulo: painel.querySelector(".painel-titulo")?.textContent ?? "",
      sub: [...painel.querySelectorAll(".painel-sub, .painel-presenca")].map((e) => e.textContent),
      membros: [...painel.querySelectorAll("[data-membro]")].map((m) => ({
        id: m.getAttribute("data-membro"),
        nome: m.querySelector(".painel-membro-nomes strong")?.textContent ?? "",
        papel: m.querySelector(".painel-papel")?.textContent ?? "",
      })),
    };`);

const textoDe = (p: Pagina, teste: string) =>
  p.executar<string>(`return document.querySelector('[data-teste="${teste}"]')?.textContent ?? "";`);

/** The texts of a panel section's paragraphs, one per line as shown. */
const paragrafos = (p: Pagina, teste: string) =>
  p.executar<string[]>(
    `return [...document.querySelectorAll('[data-teste="${teste}"] p')].map((e) => e.textContent);`,
  );

async function esperarNoServidor(descricao: string, condicao: (e: EstadoDoServidor) => boolean): Promise<void> {
  const fim = Date.now() + 15_000;
  while (Date.now() < fim) {
    if (condicao(await estado())) return;
    await dormir(150);
  }
  throw new Error(`o servidor não chegou a: ${descricao}`);
}

const ajustesDaConta = (e: EstadoDoServidor, conversa: string) =>
  e.conversas.find((c) => c.id === conversa)?.estados[semente.conta];

/** Clicks the panel's switch by its label, as it reads now. */
const apertar = (p: Pagina, rotulo: string) =>
  p.sessao.clicar(`//div[@data-teste="painel-chaves"]/button[normalize-space(.)="${rotulo}"]`);

const esperarAviso = (p: Pagina, texto: string) =>
  p.esperar(
    `o aviso "${texto}"`,
    `return [...document.querySelectorAll(".aviso")].some((a) => a.textContent.includes(arguments[0])) ? true : null;`,
    10_000,
    [texto],
  );

const marcasDaLinha = (p: Pagina, id: string) =>
  p.executar<number>(`return document.querySelectorAll('[data-conversa="${id}"] .linha-marca').length;`);

/** Opens the dialog with Ctrl+N from the list's search field and types `texto` into its field. */
async function buscarPessoa(p: Pagina, texto: string): Promise<void> {
  await atalho(p, '[data-teste="busca"]', "n");
  await p.esperar("o diálogo", `return document.querySelector('[data-teste="nova-busca"]') ? true : null;`);
  await p.sessao.digitar('[data-teste="nova-busca"]', texto);
}

const esperarPessoa = (p: Pagina, id: string) =>
  p.esperar("a pessoa nos resultados", `return document.querySelector('[data-pessoa="${id}"]') ? true : null;`, 10_000);

/** Opens the bakery's conversation from the dialog and its panel from the header's info button. */
async function abrirPadaria(p: Pagina): Promise<void> {
  await buscarPessoa(p, "pada");
  await esperarPessoa(p, PADARIA);
  await p.sessao.clicar(`[data-pessoa="${PADARIA}"]`);
  await p.esperar("a conversa com a padaria", `return document.querySelector('[data-teste="conversa"]') ? true : null;`);
  // A panel left open for the previous conversation may still be closing: open it again whenever it is gone.
  const fim = Date.now() + 15_000;
  while (!(await p.existe('[data-teste="painel-empresa"]'))) {
    if (Date.now() > fim) throw new Error("os dados da empresa não apareceram no painel");
    if (!(await p.existe('[data-teste="painel"]'))) {
      await p.sessao.clicar('//button[starts-with(@title, "Dados da conversa")]');
    }
    await dormir(300);
  }
}

describe("o painel de dados", () => {
  it("mostra o grupo com os participantes na ordem: dono, admins, os demais, cada papel por nome", async () => {
    const p = await entrar();
    await abrirConversa(p, CLUBE);
    await atalho(p, '[data-teste="compositor"]', "i");
    const painel = await p.esperar<NonNullable<Awaited<ReturnType<typeof lerPainel>>>>(
      "o painel com os cinco participantes",
      `return document.querySelectorAll('[data-teste="painel"] [data-membro]').length === 5 ? true : null;`,
    ).then(() => lerPainel(p));
    if (painel === null) throw new Error("o painel sumiu");
    expect(painel.titulo).toBe("Dados do grupo");
    expect(painel.sub).toEqual(["Grupo · 5 participantes"]);
    expect(painel.membros.map((m) => [m.nome, m.papel])).toEqual([
      ["Davi Rocha", "dono"],
      ["Bruno Lima", "admin"],
      ["João Gonçalves", "admin"],
      ["Você", ""],
      ["Carla Dias", ""],
    ]);
    expect(await textoDe(p, "painel-descricao")).toBe("DescriçãoUm livro por mês.\nEncontros no último sábado.");
    expect(await textoDe(p, "painel-rodape")).toMatch(/^Criado em \d\d\/\d\d\/\d{4}$/);
    await p.capturar("painel-grupo-escuro");

    // Ctrl+I again closes it.
    await atalho(p, '[data-teste="compositor"]', "i");
    await p.esperar("o painel fechado", `return document.querySelector('[data-teste="painel"]') ? null : true;`);
  });

  it("silenciar, fixar e arquivar chegam à cópia do servidor, e a lista acompanha", async () => {
    const p = await entrar();
    await abrirConversa(p, CLUBE);
    await p.sessao.clicar('//button[starts-with(@title, "Dados da conversa")]');
    await p.esperar("o painel", `return document.querySelector('[data-teste="painel-chaves"]') ? true : null;`);

    await apertar(p, "Silenciar notificações");
    await esperarAviso(p, "Conversa silenciada");
    await esperarNoServidor("silenciada", (e) => ajustesDaConta(e, CLUBE)?.isMuted === true);
    await p.esperar("a marca de silêncio", `return document.querySelectorAll('[data-conversa="${CLUBE}"] .linha-marca').length === 1 ? true : null;`);

    await apertar(p, "Fixar no topo");
    await esperarAviso(p, "Conversa fixada no topo");
    await esperarNoServidor("fixada", (e) => ajustesDaConta(e, CLUBE)?.isPinned === true);
    await p.esperarLinhas("fixada no topo da lista", (l) => l[0]?.id === CLUBE, 10_000);
    expect(await marcasDaLinha(p, CLUBE)).toBe(2);

    await apertar(p, "Arquivar conversa");
    await esperarAviso(p, "Conversa arquivada");
    await esperarNoServidor("arquivada", (e) => ajustesDaConta(e, CLUBE)?.isArchived === true);
    // The open conversation takes the list into the archived view with it.
    await p.esperar(
      "a lista nas arquivadas",
      `return document.querySelector(".lista-titulo")?.textContent === "Arquivadas" ? true : null;`,
      10_000,
    );
    expect((await p.linhas()).map((l) => l.id)).toEqual([CLUBE]);

    await apertar(p, "Desarquivar");
    await esperarAviso(p, "Conversa desarquivada");
    await esperarNoServidor("desarquivada", (e) => ajustesDaConta(e, CLUBE)?.isArchived === false);
    await p.esperar(
      "a lista de volta às conversas",
      `return document.querySelector(".lista-titulo")?.textContent === "Conversas" ? true : null;`,
      10_000,
    );
    await apertar(p, "Ligar notificações");
    await esperarNoServidor("com notificações", (e) => ajustesDaConta(e, CLUBE)?.isMuted === false);
    await apertar(p, "Desafixar");
    await esperarNoServidor("desafixada", (e) => ajustesDaConta(e, CLUBE)?.isPinned === false);
    await p.esperar("a linha sem marcas", `return document.querySelectorAll('[data-conversa="${CLUBE}"] .linha-marca').length === 0 ? true : null;`);
  });

  it("mostra os dados de uma empresa verificada", async () => {
    const p = await entrar();
    await abrirPadaria(p);
    const painel = await lerPainel(p);
    expect(painel?.titulo).toBe("Dados do contato");
    expect(painel?.sub[0]).toBe("@padaria");
    expect(await p.existe('[data-teste="verificada"][title="Empresa verificada"]')).toBe(true);
    expect(await textoDe(p, "painel-descricao")).toBe("RecadoPão saindo a toda hora.");
    expect(await paragrafos(p, "painel-empresa")).toEqual([
      "Padaria",
      "Pães artesanais",
      "🕑 Todos os dias, 6h às 20h",
      "📍 Rua das Flores, 120 · São Paulo/SP",
      "📞 +55 (11) 3333-4444",
      "🌐 https://padaria.example",
    ]);
    expect(await textoDe(p, "painel-rodape")).toBe("As mensagens ficam guardadas nos seus aparelhos.");
    await p.capturar("painel-empresa-escuro");
  });
});

describe("nova conversa", () => {
  it("acha a pessoa a partir de duas letras, abre a conversa direta nova e manda uma mensagem nela", async () => {
    const p = await entrar();
    const carla = semente.carla;
    expect((await estado()).conversas.some((c) => c.type === "DIRECT" && c.members.some((m) => m.userId === carla))).toBe(
      false,
    );
    await cenario.servidor.dev("DELETE", "diario");

    // The welcome pane's button opens the dialog too.
    await p.sessao.clicar('//button[normalize-space(.)="Nova conversa"]');
    await p.sessao.digitar('[data-teste="nova-busca"]', "C");
    await dormir(800);
    expect(await textoDe(p, "nova-resultados")).toBe(
      "Procure pelo nome, pelo @usuário ou pelo telefone completo com DDD.",
    );
    const buscas = async () =>
      (await cenario.servidor.dev<{ entradas: Entrada[] }>("GET", "diario")).entradas.filter((e) =>
        e.caminho?.startsWith("/v1/users/search"),
      );
    expect(await buscas()).toEqual([]);

    await p.sessao.digitar('[data-teste="nova-busca"]', "a");
    await esperarPessoa(p, carla);
    expect((await buscas()).length).toBe(1);
    await p.capturar("nova-conversa-escuro");

    await p.sessao.clicar(`[data-pessoa="${carla}"]`);
    await p.esperar("o diálogo fechado", `return document.querySelector('[data-teste="nova-busca"]') ? null : true;`);
    const { conversas } = await estado();
    const direta = conversas.find((c) => c.type === "DIRECT" && c.members.some((m) => m.userId === carla));
    expect(direta, "the server made the direct conversation").toBeDefined();
    const id = direta?.id as string;
    await p.esperar("a conversa nova aberta", `return document.querySelector('[data-conversa="${id}"].ativa') ? true : null;`);
    expect(await p.texto('[data-teste="cabecalho"]')).toContain("Carla Dias");

    const texto = "Oi, Carla! Conversa nova pelo computador.";
    await p.sessao.digitar('[data-teste="compositor"]', `${texto}\uE007`);
    await esperarMensagem(p, texto, "SENT");
    await esperarNoServidor("a mensagem na conversa nova", (e) =>
      e.mensagens.some((m) => m.conversationId === id && m.senderId === semente.conta && m.content === texto),
    );
  });
});

describe("no tema claro", () => {
  it("o painel do grupo, o da empresa e o diálogo de nova conversa", async () => {
    portal = await PortalDeAparencia.iniciar("claro");
    const p = await entrar();
    expect(await p.executar("return matchMedia('(prefers-color-scheme: light)').matches;")).toBe(true);
    await abrirConversa(p, CLUBE);
    await atalho(p, '[data-teste="compositor"]', "i");
    await p.esperar(
      "os participantes",
      `return document.querySelectorAll('[data-teste="painel"] [data-membro]').length === 5 ? true : null;`,
    );
    await p.capturar("painel-grupo-claro");

    await buscarPessoa(p, "ca");
    await esperarPessoa(p, semente.carla);
    await p.capturar("nova-conversa-claro");
    await p.sessao.digitar('[data-teste="nova-busca"]', "\uE00C");
    await p.esperar("o diálogo fechado", `return document.querySelector('[data-teste="nova-busca"]') ? null : true;`);

    await abrirPadaria(p);
    await p.capturar("painel-empresa-claro");
  });
});
