import { descartarAviso, useAvisos } from "../../core/alertas/avisos";
import { Icone } from "../comum/Icone";

const iconeDoTom = { erro: "alerta", ok: "check", info: "info" } as const;

/** The toasts, newest at the bottom; the container sits above every phase's screen. */
export function Avisos() {
  const lista = useAvisos();
  return (
    <div className="avisos" role="status" aria-live="polite">
      {lista.map((aviso) => (
        // biome-ignore lint/a11y/useKeyWithClickEvents: the toast also leaves by itself; the click only hurries it
        // biome-ignore lint/a11y/noStaticElementInteractions: same as above
        <div key={aviso.id} className={`aviso aviso-${aviso.tom}`} onClick={() => descartarAviso(aviso.id)}>
          <Icone nome={iconeDoTom[aviso.tom]} tamanho={17} traco={2} />
          <span className="aviso-texto">{aviso.texto}</span>
          {aviso.acao && (
            <button
              type="button"
              className="aviso-acao"
              onClick={(evento) => {
                evento.stopPropagation();
                aviso.acao?.fazer();
                descartarAviso(aviso.id);
              }}
            >
              {aviso.acao.rotulo}
            </button>
          )}
        </div>
      ))}
    </div>
  );
}
