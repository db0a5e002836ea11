// @vitest-environment node
// The outbox over a real Socket.IO server: the send with acknowledgement, a refusal carried by the acknowledgement,
// and rows written while offline leaving in order once the connection comes.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { estadoCliente } from "../../../src/core/comum/estado";
import {
  aoConectar,
  conectarTempoReal,
  fecharTempoReal,
  tempoRealConectado,
} from "../../../src/core/conexao/tempoReal";
import { enviarTexto, esvaziarCaixaDeSaida, pararCaixaDeSaida } from "../../../src/core/envio/caixaDeSaida";
import { esquecerRecibos } from "../../../src/core/leitura/recibos";
import { host } from "../hostFalso";
import { entrar, instalarRest, rest } from "../restFalso";
import { iniciarServidor, type ServidorDeTeste } from "../servidorTempoReal";

vi.mock("../../../src/host/transporte", async () => (await import("../hostFalso")).transporteFalso);

type Registro = Record<string, unknown>;

let servidor: ServidorDeTeste;
let tirarOuvinte = () => {};

const enviadas = () => servidor.recebidos.filter((r) => r.evento === "message:send").map((r) => r.dados as Registro);

function aceitar(_evento: string, dados: unknown) {
  const carga = dados as Registro;
  // The event is recorded before it is answered.
  const id = 199 + enviadas().length;
  return { message: { ...carga, id, publicId: `m${id}`, senderId: "eu", createdAt: new Date().toISOString() } };
}

beforeAll(async () => {
  servidor = await iniciarServidor();
});

afterAll(async () => {
  await servidor.fechar();
});

beforeEach(async () => {
  host.zerar();
  instalarRest(servidor.origem);
  await entrar("t1");
  host.conversas.set("c1", { id: "c1", type: "GROUP" });
  estadoCliente.set({ eu: { id: "eu", name: "Eu" } });
  servidor.recebidos.length = 0;
  servidor.responder = aceitar;
});

afterEach(() => {
  tirarOuvinte();
  pararCaixaDeSaida();
  fecharTempoReal();
  esquecerRecibos();
});

async function conectar() {
  conectarTempoReal();
  await vi.waitFor(() => expect(tempoRealConectado()).toBe(true));
}

describe("sending over the realtime connection", () => {
  it("sends the payload with acknowledgement and stores the acknowledged copy in place of the row", async () => {
    await conectar();
    const chave = (await enviarTexto("c1", "oi")) as string;
    await vi.waitFor(() => expect(host.mensagens.get(chave)?.id).toBe(200));
    expect(enviadas()).toEqual([
      {
        clientMessageId: chave.slice(3),
        conversationId: "c1",
        type: "TEXT",
        content: "oi",
        replyToMessageId: null,
      },
    ]);
    expect(host.mensagens.get(chave)?.localStatus).toBeUndefined();
    expect(rest.pedidos).toEqual([]);
  });

  it("marks the row failed when the acknowledgement refuses it for good", async () => {
    await conectar();
    servidor.responder = () => ({ error: { code: "BLOCKED", message: "Bloqueado" } });
    const chave = (await enviarTexto("c1", "oi")) as string;
    await vi.waitFor(() => expect(host.mensagens.get(chave)?.localStatus).toBe("FAILED"));
  });

  it("sends rows written offline in their order once connected, each after the previous acknowledgement", async () => {
    rest.responder = () => Promise.reject(new Error("sem rede"));
    const chaves = [await enviarTexto("c1", "a"), await enviarTexto("c1", "b"), await enviarTexto("c1", "c")];
    await vi.waitFor(() => expect(host.chamadasDe("status_local").at(-1)).toMatchObject({ status: "PENDING" }));
    expect(enviadas()).toEqual([]);
    // As the account's on-connect hook does, after its sync.
    tirarOuvinte = aoConectar(() => void esvaziarCaixaDeSaida());
    let confirmacoes = 0;
    servidor.responder = (evento, dados) => {
      // Each send arrives only after every earlier one was acknowledged.
      expect(enviadas()).toHaveLength(confirmacoes + 1);
      confirmacoes += 1;
      return aceitar(evento, dados);
    };
    await conectar();
    await vi.waitFor(() => expect(chaves.map((c) => host.mensagens.get(c as string)?.id)).toEqual([200, 201, 202]));
    expect(enviadas().map((c) => c.content)).toEqual(["a", "b", "c"]);
  });
});
