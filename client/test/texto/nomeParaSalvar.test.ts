import { describe, expect, it } from "vitest";
import { extensaoDoNome, nomeParaSalvar } from "../../src/texto/index";

// Local times are São Paulo (UTC−3 in 2024), which the test script fixes.
const cincoDeMarco = "2024-03-05T17:07:09.000Z";

describe("the name proposed for saving", () => {
  it.each([
    ["a JPEG", "image/jpeg", "Dovuro Zezirezov 2024-03-05 14.07.09.jpg"],
    ["a PNG", "image/png", "Dovuro Zezirezov 2024-03-05 14.07.09.png"],
    ["a WebP", "image/webp", "Dovuro Zezirezov 2024-03-05 14.07.09.webp"],
    ["a HEIC", "image/heic", "Dovuro Zezirezov 2024-03-05 14.07.09.heic"],
    ["a GIF", "image/gif", "Dovuro Zezirezov 2024-03-05 14.07.09.gif"],
    ["an MP4", "video/mp4", "Dovuro Zezirezov 2024-03-05 14.07.09.mp4"],
    ["a QuickTime video", "video/quicktime", "Dovuro Zezirezov 2024-03-05 14.07.09.mov"],
    ["another type, by its subtype", "video/webm", "Dovuro Zezirezov 2024-03-05 14.07.09.webm"],
    ["a type without a subtype", "image/", "Dovuro Zezirezov 2024-03-05 14.07.09.jpg"],
    ["no type at all", null, "Dovuro Zezirezov 2024-03-05 14.07.09.jpg"],
  ])("for %s without a file name is built from the local moment it was sent", (_caso, mimeType, nome) => {
    expect(nomeParaSalvar({ mimeType }, cincoDeMarco)).toBe(nome);
  });

  it("pads every part but the year to two digits", () => {
    expect(nomeParaSalvar({ mimeType: "image/png" }, new Date(2025, 0, 2, 3, 4, 5))).toBe(
      "Dovuro Zezirezov 2025-01-02 03.04.05.png",
    );
  });

  it("keeps the attachment's own file name", () => {
    expect(nomeParaSalvar({ fileName: "praia.HEIC", mimeType: "image/jpeg" }, cincoDeMarco)).toBe("praia.HEIC");
  });

  it("takes the given moment when the message's does not read", () => {
    expect(nomeParaSalvar({ mimeType: "image/jpeg" }, "ontem", new Date(2024, 2, 5, 14, 7, 9))).toBe(
      "Dovuro Zezirezov 2024-03-05 14.07.09.jpg",
    );
  });
});

describe("a name's extension", () => {
  it.each([
    ["Dovuro Zezirezov 2024-03-05 14.07.09.jpg", "jpg"],
    ["arquivo.tar.gz", "gz"],
    ["sem-extensao", null],
    ["termina-em-ponto.", null],
  ])("of %s is %s", (nome, extensao) => {
    expect(extensaoDoNome(nome)).toBe(extensao);
  });
});
