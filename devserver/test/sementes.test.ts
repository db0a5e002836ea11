import { describe, expect, it } from "vitest";
import { Cliente, servidor } from "./apoio.js";

// The desktop client names its store file after the user id and accepts only ASCII letters, digits and "-" there;
// an account the seeds hand out must be one it can open.
describe.each(["basica", "demo"] as const)("semente %s", (semente) => {
  it("dá a cada pessoa um id que serve de nome de conta no computador", async () => {
    const s = await servidor({ semente, config: { celular: { conversaAutomaticaMs: null } } });
    try {
      const estado = (await new Cliente(s.origem).dev("GET", "/estado")).corpo;
      const ids: string[] = estado.usuarios.map((u: { id: string }) => u.id);
      expect(ids.length).toBeGreaterThan(3);
      expect(ids.filter((id) => !/^[A-Za-z0-9-]+$/.test(id))).toEqual([]);
    } finally {
      await s.fechar();
    }
  });
});
