import { afterEach, expect, it, vi } from "vitest";
import { origem } from "../../../src/core/conexao/http";
import { ligarAoHost } from "../../../src/core/conexao/ligacao";

afterEach(() => {
  vi.unstubAllGlobals();
});

it("takes the server origin from the app information, without trailing slashes", async () => {
  const chamadas: string[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn((url: string) => {
      chamadas.push(url);
      const info = { nome: "Dovuro Zezirezov", versao: "0.3.0", servidor: " http://127.0.0.1:8787// " };
      return Promise.resolve(new Response(JSON.stringify(info), { status: 200 }));
    }),
  );
  await ligarAoHost();
  expect(chamadas).toEqual(["ipc://localhost/shell/app"]);
  expect(origem()).toBe("http://127.0.0.1:8787");
});
