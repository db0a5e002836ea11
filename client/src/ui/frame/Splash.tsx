import logo from "../../assets/logo.png";

export function Splash() {
  return (
    <div className="splash arrastavel" data-teste="splash">
      <img className="splash-logo" src={logo} width={72} height={72} alt="Dovuro Zezirezov" draggable={false} />
    </div>
  );
}
