// A short tone as a WAV file, so a generated voice message carries real audio a player can open.
const TAXA = 8000;

export function audioWav(duracaoMs: number, frequencia = 440): Buffer {
  const amostras = Math.max(1, Math.round((TAXA * duracaoMs) / 1000));
  const dados = amostras * 2;
  const b = Buffer.alloc(44 + dados);
  b.write("RIFF", 0, "ascii");
  b.writeUInt32LE(36 + dados, 4);
  b.write("WAVE", 8, "ascii");
  b.write("fmt ", 12, "ascii");
  b.writeUInt32LE(16, 16); // PCM header size
  b.writeUInt16LE(1, 20); // PCM
  b.writeUInt16LE(1, 22); // mono
  b.writeUInt32LE(TAXA, 24);
  b.writeUInt32LE(TAXA * 2, 28); // bytes per second
  b.writeUInt16LE(2, 32); // bytes per frame
  b.writeUInt16LE(16, 34); // bits per sample
  b.write("data", 36, "ascii");
  b.writeUInt32LE(dados, 40);
  for (let i = 0; i < amostras; i++) {
    b.writeInt16LE(Math.round(8000 * Math.sin((2 * Math.PI * frequencia * i) / TAXA)), 44 + i * 2);
  }
  return b;
}
