// A small, fixed world for tests: the account of Ana, four friends, a business, two direct conversations,
// a group, a channel, one folder and a sticker pack. Ids are stable so tests can name them; names carry accents
// so searches are tested with them.
import { iso } from "../estado.js";
import type { Nucleo } from "../nucleo.js";
import { conversa, mensagem, pessoa } from "./ferramentas.js";

export const IDS = {
  ana: "u-ana",
  bruno: "u-bruno",
  carla: "u-carla",
  davi: "u-davi",
  padaria: "u-padaria",
  joao: "u-joao",
  direta: "dm_ana_bruno",
  diretaJoao: "dm_ana_joao",
  grupo: "grp_familia",
  canal: "can_noticias",
  pasta: "pst_trabalho",
};

export function pacotesPadrao(n: Nucleo) {
  const figurinhas = [
    ["ola", "👋"], ["riso", "😂"], ["amor", "❤️"], ["festa", "🎉"], ["cafe", "☕"], ["joia", "👍"],
  ];
  return [
    {
      id: "pk_basico",
      title: "Turma do Dia a Dia",
      coverUrl: `${n.origem}/estatico/figurinhas/pk_basico/ola.svg`,
      kind: "official",
      installed: true,
      mine: false,
      stickers: figurinhas.map(([id, emoji]) => ({
        packId: "pk_basico",
        stickerId: id,
        url: `${n.origem}/estatico/figurinhas/pk_basico/${id}.svg`,
        emoji,
        animated: false,
      })),
    },
  ];
}

export function sementeBasica(n: Nucleo): void {
  n.estado.contaPrincipal = IDS.ana;
  pessoa(n, { id: IDS.ana, name: "Ana Souza", phone: "+5511987654321", email: "ana@exemplo.com.br", bio: "Café e código" });
  pessoa(n, { id: IDS.bruno, name: "Bruno Lima", phone: "+5521912345678" });
  pessoa(n, { id: IDS.carla, name: "Carla Dias", phone: "+5531998877665" });
  pessoa(n, { id: IDS.davi, name: "Davi Rocha", phone: "+5541991122334" });
  pessoa(n, { id: IDS.joao, name: "João Gonçalves", phone: "+5551993344556" });
  pessoa(n, {
    id: IDS.padaria,
    name: "Padaria Pão Quente",
    accountType: "BUSINESS",
    businessVerified: true,
    business: { category: "Padaria", description: "Pães artesanais", city: "São Paulo", state: "SP", phone: "+551133334444" },
  });
  n.estado.pacotes = pacotesPadrao(n);

  const base = Date.now() - 3600_000;
  const direta = conversa(n, "DIRECT", [[IDS.ana, "MEMBER"], [IDS.bruno, "MEMBER"]], { id: IDS.direta });
  mensagem(n, IDS.bruno, direta, { content: "Oi, Ana! Tudo bem?", createdAt: iso(base) }, true);
  mensagem(n, IDS.ana, direta, { content: "Tudo ótimo, e você?", createdAt: iso(base + 60_000) }, true);

  const grupo = conversa(
    n, "GROUP", [[IDS.ana, "OWNER"], [IDS.bruno, "MEMBER"], [IDS.carla, "MEMBER"]],
    { id: IDS.grupo, title: "Família", description: "Grupo da família" },
  );
  mensagem(n, IDS.carla, grupo, { content: "Almoço no domingo?", createdAt: iso(base + 120_000) }, true);

  conversa(
    n, "CHANNEL", [[IDS.davi, "OWNER"], [IDS.ana, "MEMBER"], [IDS.bruno, "MEMBER"]],
    { id: IDS.canal, title: "Notícias do Bairro" },
  );

  const joao = conversa(n, "DIRECT", [[IDS.ana, "MEMBER"], [IDS.joao, "MEMBER"]], { id: IDS.diretaJoao });
  mensagem(n, IDS.joao, joao, { content: "A reunião de amanhã está confirmada?", createdAt: iso(base + 180_000) }, true);

  n.estado.pastas.set(IDS.ana, [
    {
      id: IDS.pasta, name: "Trabalho", emoji: "💼", included: [IDS.diretaJoao], excluded: [], includeTypes: ["GROUP"],
      excludeArchived: true, excludeMuted: false, unreadOnly: false,
    },
  ]);
}
