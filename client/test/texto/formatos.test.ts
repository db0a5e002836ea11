import { afterEach, describe, expect, it, vi } from "vitest";
import {
  corDoAvatar,
  corDoRemetente,
  descreverPrazo,
  diasEntre,
  duracao,
  horaNaLista,
  rotuloDoDia,
  semAcentos,
  tamanhoDeArquivo,
  telefoneFormatado,
  vistoPorUltimo,
} from "../../src/texto/index";

// Local times below are São Paulo (UTC−3), which the test script fixes; the 2018/2019 dates still had summer time.
const agora = new Date(2026, 2, 18, 10, 0); // Wednesday, 18/03/2026 10:00

describe("dates", () => {
  it("runs in the São Paulo zone", () => {
    expect(new Date("2026-03-18T13:00:00Z").getHours()).toBe(10);
  });

  it.each([
    ["same day", new Date(2026, 2, 18, 0, 1), new Date(2026, 2, 18, 23, 59), 0],
    ["across midnight", new Date(2026, 2, 17, 23, 59), new Date(2026, 2, 18, 0, 1), 1],
    ["backwards", new Date(2026, 2, 18), new Date(2026, 2, 11), -7],
    ["day that starts summer time (23 h)", new Date(2018, 10, 4, 12), new Date(2018, 10, 5, 12), 1],
    ["day that ends summer time (25 h)", new Date(2019, 1, 16, 12), new Date(2019, 1, 17, 12), 1],
    ["a week over the change", new Date(2018, 10, 1), new Date(2018, 10, 8), 7],
  ])("diasEntre %s", (_caso, a, b, dias) => {
    expect(diasEntre(a, b)).toBe(dias);
  });

  it.each([
    [new Date(2026, 2, 18, 8, 5), "Hoje", "08:05", "visto por último hoje às 08:05"],
    [new Date(2026, 2, 17, 23, 0), "Ontem", "Ontem", "visto por último ontem às 23:00"],
    [new Date(2026, 2, 16, 9, 0), "segunda-feira", "segunda", "visto por último em 16/03/2026"],
    [new Date(2026, 2, 15, 9, 0), "domingo", "domingo", "visto por último em 15/03/2026"],
    [new Date(2026, 2, 14, 9, 0), "sábado", "sábado", "visto por último em 14/03/2026"],
    [new Date(2026, 2, 12, 9, 0), "quinta-feira", "quinta", "visto por último em 12/03/2026"],
    [new Date(2026, 2, 11, 9, 0), "11/03/2026", "11/03/2026", "visto por último em 11/03/2026"],
    [new Date(2026, 2, 18, 23, 0), "Hoje", "23:00", "visto por último hoje às 23:00"],
    ["2026-03-18T12:30:00.000Z", "Hoje", "09:30", "visto por último hoje às 09:30"],
  ])("%s: rotuloDoDia %j, horaNaLista %j, vistoPorUltimo %j", (quando, rotulo, hora, visto) => {
    expect(rotuloDoDia(quando, agora)).toBe(rotulo);
    expect(horaNaLista(quando, agora)).toBe(hora);
    expect(vistoPorUltimo(quando, agora)).toBe(visto);
  });

  it("treats a moment in the future as today in the list and presence", () => {
    const amanha = new Date(2026, 2, 19, 7, 0);
    expect(horaNaLista(amanha, agora)).toBe("07:00");
    expect(vistoPorUltimo(amanha, agora)).toBe("visto por último hoje às 07:00");
  });

  it.each([null, undefined, "", "não é data"])("gives nothing for the time %j", (quando) => {
    expect(horaNaLista(quando, agora)).toBe("");
    expect(vistoPorUltimo(quando, agora)).toBeUndefined();
    expect(rotuloDoDia(quando, agora)).toBe("");
  });

  describe("with the system clock", () => {
    afterEach(() => {
      vi.useRealTimers();
    });

    it("uses now when no clock is given, across the end of summer time", () => {
      vi.useFakeTimers();
      vi.setSystemTime(new Date(2019, 1, 17, 0, 30));
      expect(rotuloDoDia(new Date(2019, 1, 16, 23, 30))).toBe("Ontem");
      expect(horaNaLista(new Date(2019, 1, 11, 12, 0))).toBe("segunda");
      expect(horaNaLista(new Date(2019, 1, 17, 0, 10))).toBe("00:10");
    });
  });
});

describe("numbers", () => {
  it.each([
    [undefined, "0:00"],
    [-5000, "0:00"],
    [499, "0:00"],
    [500, "0:01"],
    [75_000, "1:15"],
    [600_000, "10:00"],
    [3_599_499, "59:59"],
    [3_600_000, "1:00:00"],
    [3_725_000, "1:02:05"],
    [Number.NaN, "0:00"],
  ])("duracao(%j) is %j", (ms, texto) => {
    expect(duracao(ms)).toBe(texto);
  });

  it.each([
    [30, "30 segundos"],
    [59, "59 segundos"],
    [60, "1 minuto"],
    [89, "1 minuto"],
    [90, "2 minutos"],
    [3599, "60 minutos"],
    [3600, "1 hora"],
    [86_400, "24 horas"],
    [86_401, "1 dia"],
    [604_800, "7 dias"],
    [undefined, "0 segundos"],
  ])("descreverPrazo(%j) is %j", (s, texto) => {
    expect(descreverPrazo(s)).toBe(texto);
  });

  it.each([
    [-1, "0 B"],
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1 KB"],
    [1536, "2 KB"],
    [1_048_576, "1,0 MB"],
    [1_572_864, "1,5 MB"],
    [null, "0 B"],
  ])("tamanhoDeArquivo(%j) is %j", (bytes, texto) => {
    expect(tamanhoDeArquivo(bytes)).toBe(texto);
  });

  it.each([
    ["5511987654321", "+55 (11) 98765-4321"],
    ["+55 (21) 3456-7890", "+55 (21) 3456-7890"],
    ["552134567890", "+55 (21) 3456-7890"],
    ["55119876543210", "+55119876543210"],
    ["1 (555) 123-4567", "+15551234567"],
    ["4411987654321", "+4411987654321"],
    ["sem número", ""],
    [null, ""],
  ])("telefoneFormatado(%j) is %j", (telefone, texto) => {
    expect(telefoneFormatado(telefone)).toBe(texto);
  });
});

describe("names and colours", () => {
  it.each([
    ["João Ção", "joao cao"],
    ["ÉRICO", "erico"],
    ["naïve", "naive"],
  ])("semAcentos(%j) is %j", (texto, esperado) => {
    expect(semAcentos(texto)).toBe(esperado);
  });

  // Expected colours worked out independently of the code, from the hash rules.
  it.each([
    ["", "#4E97D4"],
    ["a", "#E5484D"],
    ["ab", "#E5484D"],
    ["b", "#22B35E"],
    ["usuario-0123456789-abcdefghij", "#D0628A"],
    ["7f3c2a10-5b1e-4c8d-9e2f-0a1b2c3d4e5f", "#14A5B3"],
    ["😀", "#14A5B3"],
    ["a😀b", "#D0628A"],
  ])("corDoRemetente(%j) is %j", (id, cor) => {
    expect(corDoRemetente(id)).toBe(cor);
  });

  it.each([
    ["", "#2878BC"],
    ["   ", "#2878BC"],
    ["Ana", "#178640"],
    [" Ana ", "#178640"],
    ["João Silva", "#825DD8"],
    ["😀 Zé", "#C93A69"],
  ])("corDoAvatar(%j) is %j", (nome, cor) => {
    expect(corDoAvatar(nome)).toBe(cor);
  });
});
