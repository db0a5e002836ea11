import logo from "../../assets/logo.png";
import { useEstado } from "../../core/comum/estado";
import { Icone } from "../comum/Icone";
import { nomeDaMaquina, rotuloAlt, rotuloCtrl } from "../comum/modificador";

export function BoasVindas({ aoNovaConversa }: { aoNovaConversa?: () => void }) {
  const nome = useEstado((e) => e.eu?.name);
  const primeiro = typeof nome === "string" ? nome.split(" ")[0] : "";
  return (
    <section className="boas-vindas arrastavel">
      <div className="boas-vindas-arte" aria-hidden="true">
        <span className="boas-vindas-anel boas-vindas-anel-1" />
        <span className="boas-vindas-anel boas-vindas-anel-2" />
        <img src={logo} width={104} height={104} alt="" draggable={false} />
        <span className="bolhinha bolhinha-1">Oi! 👋</span>
        <span className="bolhinha bolhinha-2">Tarnel? 🎓</span>
        <span className="bolhinha bolhinha-3">✓✓</span>
      </div>
      <h1 className="boas-vindas-titulo" data-teste="boas-vindas">
        Olá{primeiro ? `, ${primeiro}` : ""}.<br />
        <span className="texto-gradiente">Bom te ver por aqui.</span>
      </h1>
      <p className="boas-vindas-frase">
        Escolha uma conversa ao lado ou comece uma nova. As mensagens chegam neste {nomeDaMaquina()} mesmo com o celular
        desligado.
      </p>
      {aoNovaConversa && (
        <button type="button" className="botao-grande" onClick={aoNovaConversa}>
          <Icone nome="nova" /> Nova conversa
        </button>
      )}
      <div className="boas-vindas-dicas">
        <span>
          <kbd className="tecla">{rotuloCtrl()}K</kbd> buscar
        </span>
        <span>
          <kbd className="tecla">{rotuloCtrl()}N</kbd> nova conversa
        </span>
        <span>
          <kbd className="tecla">{rotuloAlt()}↓</kbd> próxima conversa
        </span>
      </div>
      <p className="boas-vindas-rodape">
        <Icone nome="cadeado" tamanho={14} /> O servidor só repassa. Suas conversas ficam nos seus aparelhos.
      </p>
    </section>
  );
}
