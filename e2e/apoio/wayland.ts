// A headless Wayland compositor (weston's headless backend) for running the app natively on Wayland, with no X
// display in reach.
import { type ChildProcess, spawn } from "node:child_process";
import { chmodSync, existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { dormir } from "./app";

export class CompositorWayland {
  private constructor(
    private readonly processo: ChildProcess,
    private readonly pasta: string,
    readonly soquete: string,
  ) {}

  static async iniciar(): Promise<CompositorWayland> {
    const pasta = mkdtempSync(path.join(tmpdir(), "dz-wayland-"));
    chmodSync(pasta, 0o700); // the runtime directory's rule
    const soquete = "dz-wayland-0";
    const processo = spawn(
      "weston",
      ["--backend=headless-backend.so", `--socket=${soquete}`, "--width=1280", "--height=900", "--idle-time=0"],
      { env: { ...process.env, XDG_RUNTIME_DIR: pasta }, stdio: "ignore" },
    );
    const limite = Date.now() + 10_000;
    while (!existsSync(path.join(pasta, soquete))) {
      if (Date.now() > limite || processo.exitCode !== null) throw new Error("o weston não abriu o seu soquete");
      await dormir(50);
    }
    return new CompositorWayland(processo, pasta, soquete);
  }

  /** What a program needs to be a native client of this compositor, and of nothing else. */
  get ambiente(): NodeJS.ProcessEnv {
    return {
      GDK_BACKEND: "wayland",
      WAYLAND_DISPLAY: this.soquete,
      XDG_RUNTIME_DIR: this.pasta,
      DISPLAY: "",
    };
  }

  async encerrar(): Promise<void> {
    this.processo.kill("SIGTERM");
    await Promise.race([new Promise((r) => this.processo.once("exit", r)), dormir(3000)]);
    rmSync(this.pasta, { recursive: true, force: true });
  }
}
